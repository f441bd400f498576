// A dialog hook for tests: records every request and answers from a queue
// of replies, each of which may fill in the request's data first. With the
// queue empty it answers cmCancel.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "editor/editor_dialog.h"
#include "tui/core/event.h"

struct TDialogScript {
    using TReply = std::function<uint16_t(void* Info)>;

    TDialogScript() {
        Calls.clear();
        Replies.clear();
        EditorDialog = Hook;
    }
    ~TDialogScript() { EditorDialog = DefEditorDialog; }

    // Answers Command without touching the data.
    static void Answer(uint16_t Command) {
        Replies.push_back([Command](void*) { return Command; });
    }
    // Lets Fill change the request's data of type T, then answers cmOK.
    template <class T>
    static void Fill(std::function<void(T&)> Fill) {
        Replies.push_back([Fill](void* Info) {
            Fill(*static_cast<T*>(Info));
            return uint16_t{cmOK};
        });
    }

    static uint16_t Hook(int16_t Dialog, void* Info) {
        Calls.push_back(Dialog);
        if (Replies.empty()) return cmCancel;
        TReply R = std::move(Replies.front());
        Replies.pop_front();
        return R(Info);
    }

    static inline std::vector<int16_t> Calls;
    static inline std::deque<TReply> Replies;
};
