/*
 * Matches each command-line word against a table of options by exact name and hands the option's
 * value to its Apply, which returns a refusal text or nothing. FlagOption, ValueOption and
 * OptionalValueOption build the table's entries, and ApplyOptions walks the words once, front to
 * back, so the first refusal ends the walk.
 */
#include "runtime/OptionTable.h"

#include <algorithm>
#include <cctype>

namespace trimora {

namespace {

// "-1" and "-.5" read as numbers, not options.
bool LooksLikeOption(const std::string& Word) {
    return Word.size() > 1 && Word[0] == '-' &&
           !std::isdigit(static_cast<unsigned char>(Word[1])) && Word[1] != '.';
}

}  // namespace

TOption FlagOption(std::string Name, std::function<void()> Set) {
    return {std::move(Name), false, [Set = std::move(Set)](const std::string&) {
                Set();
                return std::string();
            }};
}

TOption ValueOption(std::string Name, std::function<std::string(const std::string&)> Apply) {
    return {std::move(Name), true, std::move(Apply)};
}

TOption OptionalValueOption(std::string Name,
                            std::function<std::string(const std::string&)> Apply) {
    return {std::move(Name), true, std::move(Apply), true};
}

std::string ApplyOptions(const std::vector<std::string>& Args, const std::vector<TOption>& Table) {
    for (std::size_t i = 0; i < Args.size(); ++i) {
        std::string name = Args[i];
        std::string value;
        bool valueGiven = false;
        // Only a word that starts with "--" is split at its first '=': "--port=-x" gives the name
        // "--port" and the value "-x", while "-h=1" stays whole and so matches no short option.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            valueGiven = true;
        }
        const auto option = std::find_if(Table.begin(), Table.end(),
                                         [&](const TOption& o) { return o.Name == name; });
        if (option == Table.end()) return "unknown option '" + Args[i] + "'";
        if (!option->TakesValue && valueGiven) return "option " + name + " takes no value";
        if (option->TakesValue && !valueGiven) {
            // An optional value that is left out reaches Apply as an empty string, the same as a
            // flag's does.
            const bool next = i + 1 < Args.size() && !LooksLikeOption(Args[i + 1]);
            if (next)
                value = Args[++i];
            else if (!option->ValueOptional)
                return "option " + name + " needs a value";
        }
        if (std::string refused = option->Apply(value); !refused.empty()) return refused;
    }
    return {};
}

}  // namespace trimora
