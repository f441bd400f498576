// TCheckBoxes: a cluster of independent on/off items; bit i of Value is
// item i (items past 32 cannot be marked).
#pragma once

#include "tui/widgets/cluster.h"

class TCheckBoxes : public TCluster {
public:
    using TCluster::TCluster;

    void Draw() override;
    bool Mark(int item) const override;
    void Press(int item) override;
};
