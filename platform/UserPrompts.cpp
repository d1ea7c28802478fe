// SPDX-License-Identifier: MIT
// Prompts on the terminal for the command-line tool.
#include "platform/UserPrompts.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace morvax {

// The icon parameter has no name because text on stderr cannot show an icon, so it is ignored.
PromptAnswer StderrPrompts::Show(std::string_view text, std::string_view caption, PromptIcon,
                                 PromptButtons buttons) {
    std::cerr << caption << ": " << text;
    // An OK prompt needs no answer, so nothing is read from standard input.
    if (buttons == PromptButtons::Ok) {
        std::cerr << std::endl;
        return PromptAnswer::Ok;
    }
    if (!::isatty(STDIN_FILENO)) {
        std::cerr << std::endl;
        return PromptAnswer::No;
    }
    std::cerr << " [s/N] " << std::flush;
    std::string answer;
    // End of input or a read error answers No, without the line feed that the other paths print.
    if (!std::getline(std::cin, answer)) {
        return PromptAnswer::No;
    }
    // Only the first character counts, so "si" is Yes; Enter alone gives No, the capital N of the
    // hint.
    return !answer.empty() && (answer[0] == 's' || answer[0] == 'S') ? PromptAnswer::Yes
                                                                     : PromptAnswer::No;
}

}  // namespace morvax
