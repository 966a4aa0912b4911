#include "app/texts.h"

namespace app {

std::string callbackErrorText(const std::string& message) {
    const std::string what = message.empty() ? std::string("an unknown error") : message;
    return "The last action could not be completed:\n" + what +
           "\n\nWhat was done before it is kept. You can go on working.";
}

}  // namespace app
