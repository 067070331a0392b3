#pragma once

#include <cstdint>
#include <string>

#include "protocol/DongleFrames.h"

namespace trimora::sim {

// Command codes the emulator understands (from the host) and sends (to the host): the protocol's
// own. Both sides' tests pin them to the bytes on the line, so sharing hides no mistake.
namespace cmd {
constexpr std::uint8_t kMeasure = inbound::kMeasure;
constexpr std::uint8_t kOpenRegistration = command::kOpenRegistration;  // also its reply
constexpr std::uint8_t kCloseRegistration = command::kCloseRegistration;
constexpr std::uint8_t kConsoleCount = command::kConsoleCount;
constexpr std::uint8_t kConsoleAdd = inbound::kConsoleAdd;
constexpr std::uint8_t kRemoveConsole = command::kRemoveConsole;  // also the removal notice
constexpr std::uint8_t kSerial = command::kSerial;
constexpr std::uint8_t kVersion = command::kVersion;
constexpr std::uint8_t kResistance = command::kResistance;
constexpr std::uint8_t kMeasures = command::kMeasures;
// The host program never asks for it; the request shares its reply's code.
constexpr std::uint8_t kFirmware = inbound::kFirmwareReply;
}  // namespace cmd

// So are the frame bytes and special ids.
using ::trimora::kAllConsoles;
using ::trimora::kDongleId;
using ::trimora::kFrameEnd;
using ::trimora::kFrameStart;

// ">" Command Id N Data... 0x00 "!"; Data holds at most 255 bytes.
std::string MakeFrame(std::uint8_t Command, std::uint8_t Id, const std::string& Data);

// A byte as a one-character byte string, for composing data fields.
inline std::string Byte(std::uint8_t Value) {
    return std::string(1, static_cast<char>(Value));
}

// What one measure frame carries.
struct MeasureData {
    std::uint16_t RawSpeed = 0;  // 0.008482 km/h per unit
    std::uint8_t HeartRate = 0;
    std::uint8_t Aux = 0;
    std::uint8_t Keys = 0;
};
std::string MakeMeasureFrame(std::uint8_t Id, const MeasureData& Measure);

}  // namespace trimora::sim
