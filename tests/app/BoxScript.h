// Answers message boxes, the input box and the login box in place of the
// user while it lives, and records what each of them showed.
#pragma once

#include "dialogs/LoginDialog.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

class TBoxScript {
public:
    std::vector<TBoxRequest> Boxes;    // every box, the standard error report included, in order
    std::vector<TInputRequest> Inputs;  // every input box, in order
    std::deque<TAnswer> Answers;        // answers to the coming questions (confirmations, warnings)
    std::deque<std::optional<std::string>> Names;  // answers to the coming input boxes
    std::vector<TLoginRequest> LoginRequests;       // every login box, in order
    std::deque<std::optional<TLoginAnswer>> Logins;  // answers to the coming login boxes

    TBoxScript()
    {
        SetBoxAnswerer([this](const TBoxRequest& box) {
            Boxes.push_back(box);
            if (box.Kind == TMsgKind::Error || box.Kind == TMsgKind::Notice)
                return TAnswer::Ok;
            if (Answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << box.Text;
                return TAnswer::None;
            }
            const TAnswer answer = Answers.front();
            Answers.pop_front();
            return answer;
        });
        SetInputAnswerer([this](const TInputRequest& input) -> std::optional<std::string> {
            Inputs.push_back(input);
            if (Names.empty()) {
                ADD_FAILURE() << "unexpected input box: " << input.Title;
                return std::nullopt;
            }
            auto name = Names.front();
            Names.pop_front();
            return name;
        });
        SetLoginAnswerer([this](const TLoginRequest& login) -> std::optional<TLoginAnswer> {
            LoginRequests.push_back(login);
            if (Logins.empty()) {
                ADD_FAILURE() << "unexpected login box for " << login.Address;
                return std::nullopt;
            }
            auto answer = Logins.front();
            Logins.pop_front();
            return answer;
        });
    }

    ~TBoxScript()
    {
        SetBoxAnswerer({});
        SetInputAnswerer({});
        SetLoginAnswerer({});
    }

    TBoxScript(const TBoxScript&) = delete;
    TBoxScript& operator=(const TBoxScript&) = delete;

    // The texts of the standard error reports shown so far.
    std::vector<std::string> Reports() const
    {
        std::vector<std::string> texts;
        for (const auto& box : Boxes)
            if (box.Kind == TMsgKind::Error && box.Title == ApplicationTitle())
                texts.push_back(box.Text);
        return texts;
    }
};
