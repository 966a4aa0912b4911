/*
 * Wraps a message between a fixed lead line and a closing note that earlier work is kept.
 */
#include "app/texts.h"

namespace app {

std::string callbackErrorText(const std::string& message) {
    return "The last action could not be completed:\n" + message +
           "\n\nWhat was done before it is kept. You can go on working.";
}

}  // namespace app
