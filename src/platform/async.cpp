/*
 * Gives each async state a fixed lowercase word and logs refused finishing attempts: a warning
 * when the result is already final, an error when the promise was moved from.
 */
#include "platform/async.h"

#include <string>

#include "platform/log.h"

namespace platform {

const char* AsyncStateName(AsyncState state) {
  switch (state) {
    case AsyncState::Pending:
      return "pending";
    case AsyncState::Completed:
      return "completed";
    case AsyncState::Faulted:
      return "faulted";
    case AsyncState::Cancelled:
      return "cancelled";
  }
  // Reached only by a value outside the four enumerators, which then reads as pending.
  return "pending";
}

namespace detail {

void LogRefusedFinish(const char* attempt, AsyncState current) {
  log::Warning(std::string("Promise: ") + attempt + " refused, the result is already " +
               AsyncStateName(current));
}

void LogMovedFromFinish(const char* attempt) {
  log::Error(std::string("Promise: ") + attempt + " refused, the promise was moved from");
}

}  // namespace detail
}  // namespace platform
