// TGroup: a view made of subviews. It owns them, keeps them in Z-order
// (front first), tracks the current (focused) one, routes events in three
// phases and runs modal loops.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tui/core/view.h"

enum class TSelectMode { Normal, Enter, Leave };
enum class TPhase { Focused, PreProcess, PostProcess };

class TGroup : public TView {
public:
    explicit TGroup(const TRect& bounds);
    ~TGroup() override;

    TView* Current = nullptr;
    TPhase Phase = TPhase::Focused;
    uint16_t EndState = 0;

    // --- subviews
    // Takes ownership; the new view goes in front. Returns it (non-owning).
    TView* Insert(std::unique_ptr<TView> p);
    template <class T>
    T* Insert(std::unique_ptr<T> p) { return static_cast<T*>(Insert(std::unique_ptr<TView>(std::move(p)))); }
    // Inserts p just in front of target (at the back when target is null).
    TView* InsertBefore(std::unique_ptr<TView> p, TView* target);
    // Takes p out and hands it back to the caller.
    std::unique_ptr<TView> Remove(TView* p);
    // Removes and destroys p.
    void Destroy(TView* p);
    const std::vector<std::unique_ptr<TView>>& Subviews() const { return Views; }
    TView* First() const { return Views.empty() ? nullptr : Views.front().get(); }
    TView* Last() const { return Views.empty() ? nullptr : Views.back().get(); }
    int IndexOf(const TView* p) const;
    // First subview, front to back, for which test holds.
    TView* FirstThat(const std::function<bool(TView*)>& test) const;
    void ForEach(const std::function<void(TView*)>& action);
    // Moves p (a subview) to stand just in front of target (back when null).
    void MoveView(TView* p, TView* target);

    // --- focus
    void SetCurrent(TView* p, TSelectMode mode);
    void ResetCurrent();
    // Next selectable view in Tab order (forwards = false, as Tab does) or
    // the other way (Shift+Tab); null when there is none.
    TView* FindNext(bool forwards) const;
    bool FocusNext(bool forwards);
    void SelectNext(bool forwards);

    // --- drawing and geometry
    void Draw() override;
    void Redraw() { Draw(); }
    void ChangeBounds(const TRect& bounds) override;
    void SetState(uint16_t aState, bool enable) override;

    // --- events and modality
    void HandleEvent(TEvent& event) override;
    uint16_t Execute() override;
    // Runs p modally inside this group and returns the command that ended it.
    // p is inserted for the run when it has no owner and taken out again.
    uint16_t ExecView(TView* p);
    void EndModal(uint16_t command) override;
    bool Valid(uint16_t command) override;
    virtual void EventError(TEvent& /*event*/) {}
    uint16_t GetHelpCtx() override;
    void Awaken() override;

    // Data records: the subviews' records, back to front (insertion order).
    size_t DataSize() override;
    void GetData(void* rec) override;
    void SetData(const void* rec) override;

private:
    void DoHandleEvent(TView* p, TEvent& event);
    void FocusView(TView* p, bool enable);
    void SelectView(TView* p, bool enable);

    std::vector<std::unique_ptr<TView>> Views;
};
