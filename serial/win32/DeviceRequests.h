#pragma once

#include <vector>

#include "serial/win32/WindowsApi.h"

namespace trimora {

// Errors after which a device cannot be used any more: the adapter was pulled out, or the other
// end of a pipe went away.
bool DeviceGoneError(DWORD Error);

// Cancels a request on Device that has not ended and waits, bounded, for the driver to release
// it. False when the driver still holds it: its block must then outlive the wait (see
// TAbandonedRequests).
bool AwaitRequest(HANDLE Device, OVERLAPPED& Overlapped);
// The same for several requests at once, within the one bound.
void AwaitRequests(HANDLE Device, const std::vector<OVERLAPPED*>& Requests);

}  // namespace trimora
