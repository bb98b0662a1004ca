// Answers popup menus and list dialogs in place of the user while it lives,
// and records what each of them showed.
#pragma once

#include "dialogs/Choosers.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class TChooserScript {
public:
    std::vector<std::vector<std::string>> Menus;  // the items of every menu, in order
    std::vector<TListRequest> Lists;              // every list dialog, in order
    std::deque<std::string> MenuAnswers;          // the item to choose in the coming menus; "" dismisses
    // Answers to the coming list dialogs; each sees the request it answers.
    std::deque<std::function<TListAnswer(const TListRequest&)>> ListAnswers;

    TChooserScript()
    {
        SetMenuAnswerer([this](const std::vector<std::string>& items) {
            Menus.push_back(items);
            if (MenuAnswers.empty()) {
                ADD_FAILURE() << "unexpected menu";
                return -1;
            }
            const std::string answer = MenuAnswers.front();
            MenuAnswers.pop_front();
            if (answer.empty())
                return -1;
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i] == answer)
                    return static_cast<int>(i);
            ADD_FAILURE() << "no menu item " << answer;
            return -1;
        });
        SetListAnswerer([this](const TListRequest& request) {
            Lists.push_back(request);
            if (ListAnswers.empty()) {
                ADD_FAILURE() << "unexpected list dialog: " << request.Title;
                return TListAnswer{};
            }
            auto answer = ListAnswers.front();
            ListAnswers.pop_front();
            return answer(request);
        });
    }

    ~TChooserScript()
    {
        SetMenuAnswerer({});
        SetListAnswerer({});
    }

    TChooserScript(const TChooserScript&) = delete;
    TChooserScript& operator=(const TChooserScript&) = delete;

    // An answer that runs `action` on `row`; Close when `action` is -1.
    static std::function<TListAnswer(const TListRequest&)> Pick(int action, int row = 0)
    {
        return [action, row](const TListRequest&) { return TListAnswer{action, action < 0 ? -1 : row}; };
    }
};
