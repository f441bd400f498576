// The "RS-232 Settings" dialog: what it shows where, the order of its data
// record, and that it starts on the port list.
#include "serial/term_set_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "settings/core/settings.h"
#include "tui/widgets/cluster.h"
#include "tui/widgets/view_test_util.h"

namespace {

class TermSetDialogTest : public ::testing::Test {
protected:
    vt::TTestRoot Root{80, 25};
    TTermSetDialog* Dlg = Root.Insert(std::make_unique<TTermSetDialog>());

    // Text at dialog coordinates (x, y).
    static std::string At(int x, int y, int w) { return vt::Text(10 + x, 1 + y, w); }
};

}  // namespace

TEST_F(TermSetDialogTest, Layout) {
    TermSetPara p{11, 8, 0, 1, 2, 3, 0};
    Dlg->SetData(&p);
    vt::Redraw();
    EXPECT_EQ(Dlg->GetBounds(), TRect(10, 1, 69, 17));
    EXPECT_NE(vt::Row(1).find("RS-232 Settings"), std::string::npos);
    const struct {
        int X, Y;
        const char* Text;
    } shown[] = {
        {3, 1, "Serial-Port"}, {16, 1, "Baudrate"},       {30, 1, "Databits"},
        {30, 5, "Stopbits"},   {30, 10, "Parity"},        {42, 1, "Misc"},
        {42, 5, "Return key"}, {3, 2, " ( ) COM1"},       {3, 13, " (\x07) COM12"},
        {16, 2, " ( ) 150"},   {16, 10, " (\x07) 28800"}, {16, 13, " ( ) 115200"},
        {30, 2, " (\x07) 7"},  {30, 3, " ( ) 8"},         {30, 6, " ( ) 1"},
        {30, 7, " (\x07) 2"},  {30, 11, " ( ) none"},     {30, 13, " (\x07) odd"},
        {42, 2, " [X] ECHO"},  {42, 3, " [X] FEEDBACK"},  {42, 6, " (\x07) CR + LF"},
        {42, 7, " ( ) CR"},
    };
    for (const auto& s : shown) {
        std::string want = s.Text;
        EXPECT_EQ(At(s.X, s.Y, static_cast<int>(want.size())), want) << s.X << "," << s.Y;
    }
    EXPECT_NE(At(44, 10, 10).find("Cancel"), std::string::npos);
    EXPECT_NE(At(44, 13, 10).find("OK"), std::string::npos);
}

TEST_F(TermSetDialogTest, DataRecordIsTheSevenValuesInOrder) {
    EXPECT_EQ(Dlg->DataSize(), sizeof(TermSetPara));
    const TermSetPara in{3, 11, 1, 0, 1, 2, 1};
    Dlg->SetData(&in);
    TermSetPara out{};
    Dlg->GetData(&out);
    EXPECT_EQ(out, in);

    // The clusters in insertion order, as the record maps them.
    std::vector<TCluster*> clusters;
    for (auto it = Dlg->Subviews().rbegin(); it != Dlg->Subviews().rend(); ++it)
        if (auto* c = dynamic_cast<TCluster*>(it->get())) clusters.push_back(c);
    ASSERT_EQ(clusters.size(), 7u);
    const int counts[] = {12, 12, 2, 2, 3, 2, 2};
    const uint32_t values[] = {3, 11, 1, 0, 1, 2, 1};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(clusters[i]->Count(), counts[i]) << i;
        EXPECT_EQ(clusters[i]->Value, values[i]) << i;
    }
    EXPECT_TRUE(clusters[0]->GetState(sfFocused)) << "the port list has the focus";
}
