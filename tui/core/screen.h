// The screen buffer that views draw into, and the map of which view shows
// in which cell (so overlapping windows and shadows clip every write).
#pragma once

#include <functional>
#include <vector>

#include "tui/core/cell_clusters.h"
#include "tui/core/geometry.h"
#include "tui/terminal/terminal.h"

class TView;
class TGroup;

class TScreen {
public:
    // The group that fills the screen (the application, or a test's root).
    static void SetRoot(TGroup* root);
    static TGroup* Root() { return RootView; }
    static void Resize(int width, int height);
    static int Width() { return W; }
    static int Height() { return H; }
    static const std::vector<TCell>& Buffer() { return Cells; }
    // The texts of the cells that show a whole cluster (see CellCluster);
    // views put them there as they draw, the terminal reads them.
    static TCellClusters& Clusters() { return ClusterTexts; }

    // Called when views moved, appeared, vanished or changed Z-order:
    // the map is rebuilt and everything is redrawn before the next flush.
    static void LayoutChanged() {
        MapDirty = true;
        RedrawPending = true;
    }
    static bool RedrawPending;

    // Writes w cells of view v at screen position (x, y), skipping cells
    // that belong to other views and shading cells under a shadow.
    static void Write(const TView* v, int x, int y, int w, const TCell* cells);
    // True when some cell of the view can be seen.
    static bool Owns(const TView* v, int x, int y);

    // Redraws what is pending, places the cursor and hands the frame to the
    // flush hook (the application sends it to the terminal).
    static void Flush();
    static std::function<void(const std::vector<TCell>&, int, int, TPoint, bool, bool)> FlushHook;

private:
    static void BuildMap();
    static void Paint(const TView* v, TRect clip);

    static TGroup* RootView;
    static int W;
    static int H;
    static std::vector<TCell> Cells;
    static TCellClusters ClusterTexts;
    static std::vector<const TView*> OwnerMap;
    static std::vector<uint8_t> ShadowMap;
    static bool MapDirty;
};
