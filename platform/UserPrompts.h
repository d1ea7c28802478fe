// SPDX-License-Identifier: MIT
// The one seam through which core code tells the user something: the program shows a message
// box, the command-line tool prints to stderr, tests record. Texts and captions are passed
// exactly as the user is to read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvax {

enum class PromptIcon { None, Error, Warning, Information, Question };
enum class PromptButtons { Ok, YesNo };
enum class PromptAnswer { Ok, Yes, No };

class UserPrompts {
  public:
    virtual ~UserPrompts() = default;
    // Shows `text` with `caption` and waits for the answer.
    virtual PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                              PromptButtons buttons = PromptButtons::Ok) = 0;
};

// Keeps every prompt; answers Yes/No questions with a preset answer. For tests.
class RecordingPrompts : public UserPrompts {
  public:
    struct Prompt {
        std::string text;
        std::string caption;
        PromptIcon icon;
        PromptButtons buttons;
    };

    explicit RecordingPrompts(PromptAnswer answer = PromptAnswer::Yes) : answer_(answer) {}

    PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                      PromptButtons buttons) override {
        prompts.push_back({std::string(text), std::string(caption), icon, buttons});
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : answer_;
    }

    std::vector<Prompt> prompts;

  private:
    PromptAnswer answer_;
};

// Writes each prompt to stderr as "caption: text". A question is answered from standard input
// when it is a terminal ("s" or "S" for yes), and with No otherwise.
class StderrPrompts : public UserPrompts {
  public:
    PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                      PromptButtons buttons) override;
};

}  // namespace morvax
