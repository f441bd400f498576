// TRadioButtons: a cluster of which one item is marked; Value is its index.
// Moving the cursor marks too. A Value outside the items marks nothing and
// stays as it is until the user marks an item.
#pragma once

#include "tui/widgets/cluster.h"

class TRadioButtons : public TCluster {
public:
    using TCluster::TCluster;

    void Draw() override;
    bool Mark(int item) const override;
    void Press(int item) override;
    void MovedTo(int item) override;
    void SetData(const void* rec) override;
};
