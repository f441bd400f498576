// The file editor against real files in a private temporary directory, with
// a recording dialog hook in place of message boxes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_dialog.h"
#include "editor/file_editor.h"
#include "editor/view/editor_fixture.h"
#include "tui/widgets/window.h"

namespace file_editor_test {

namespace fs = std::filesystem;

struct Request {
    int16_t Dialog;
    std::string Name;  // the file name handed over, when there is one
};

inline std::vector<Request> Requests;
inline uint16_t Answer = cmCancel;
inline std::string SaveAsAnswer;  // the name the save-as dialog "chooses"
// Called with each request before it is answered: what the screen shows then.
inline std::function<void(int16_t Dialog)> OnRequest;

inline uint16_t RecordingDialog(int16_t Dialog, void* Info) {
    Request R{Dialog, {}};
    if (Info && (Dialog == edReadError || Dialog == edWriteError || Dialog == edCreateError ||
                 Dialog == edSaveModify || Dialog == edSaveAs || Dialog == edChangedOnDisk))
        R.Name = *static_cast<std::string*>(Info);
    Requests.push_back(R);
    if (OnRequest) OnRequest(Dialog);
    if (Dialog == edSaveAs) {
        if (SaveAsAnswer.empty()) return cmCancel;
        *static_cast<std::string*>(Info) = SaveAsAnswer;
        return cmOK;
    }
    return Answer;
}

inline std::string ReadFile(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

inline void WriteFile(const fs::path& P, std::string_view Bytes) {
    std::ofstream Out(P, std::ios::binary);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

inline std::string Text(const TEditorCore& E) {
    std::string S;
    for (uint32_t P = 0; P < E.BufLen; ++P) S.push_back(static_cast<char>(E.BufChar(P)));
    return S;
}

class FileEditorTest : public ::testing::Test {
protected:
    FileEditorTest() {
        char Template[] = "/tmp/tolve-file-XXXXXX";
        Dir = mkdtemp(Template);
        Requests.clear();
        Answer = cmCancel;
        SaveAsAnswer.clear();
        OnRequest = nullptr;
        EditorDialog = RecordingDialog;
    }
    ~FileEditorTest() override {
        EditorDialog = DefEditorDialog;
        OnRequest = nullptr;
        Clipboard = nullptr;
        fs::remove_all(Dir);
    }

    std::unique_ptr<TFileEditor> Open(const fs::path& P) {
        return std::make_unique<TFileEditor>(TRect(0, 0, 40, 10), nullptr, nullptr, nullptr,
                                             P.string());
    }

    fs::path Dir;
};

}  // namespace file_editor_test
