// The Python warm-up, rollout visibility, file browsing, button tooltips, parameter objects and clamps.

#include "Plugins/Autodesk/Max/MaxUtils.h"
#include "Plugins/Autodesk/Max/Tests/SceneFixture.h"

#include <PathConfig.h>
#include <StandInObjects.h>
#include <maxapi.h>
#include <modstack.h>
#include <polyobj.h>
#include <triobj.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace Talvor::Plugins::Autodesk::Max
{
namespace
{

using Testing::SceneTest;

// Gives the tests of this suite the scene from SceneTest. The texture map and clamp tests further
// down need no scene and use plain TEST.
class MaxUtils : public SceneTest
{
};

TEST_F(MaxUtils, PythonWarmsUpOnce)
{
    // Called twice on purpose: the single recorded run has to stem from the first call, and the
    // second must add none.
    WarmUpPython();
    WarmUpPython();
    const auto& runs = GetMaxSdkControl().ScriptRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].script, L"python.Execute \"pass\"");
    EXPECT_TRUE(runs[0].quietErrors);
    EXPECT_TRUE(runs[0].succeeded);
}

// A block whose map 0 sits in a rollup with panels of the given titles and dialogs.
class RolloutVisibility : public SceneTest
{
protected:
    // Members are built in declaration order, so desc_ exists before block_ takes its address and
    // block_ before map0_. Reordering the fields would break that.
    RolloutVisibility() : block_(&desc_), map0_(0, &block_, nullptr) {}

    // Panels are numbered in the order of these calls, which is the order Shown reports. The
    // returned dialog is what ties a parameter map to its panel.
    HWND AddPanel(const wchar_t* title)
    {
        HWND dialog = GetMaxSdkControl().NewWindow();
        rollup_.AddPanel(dialog, title);
        return dialog;
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        // The function under test is handed only the descriptor and the block. It gets the rollup
        // through the block's map 0, so both links have to be in place before a test runs.
        block_.SetMap(&map0_, 0);
        map0_.SetIRollup(&rollup_);
    }
    // Reads back the state of each panel in the rollup, in panel order, so one comparison also
    // covers panels that should be untouched.
    std::vector<bool> Shown() const
    {
        std::vector<bool> shown;
        for (int i = 0; i < rollup_.GetNumPanels(); ++i)
            shown.push_back(rollup_.IsPanelShown(i));
        return shown;
    }

    ParamBlockDesc2 desc_;
    IParamBlock2 block_;
    IParamMap2 map0_;
    IRollupWindow rollup_;
    ClassDesc2 descriptor_;
};

TEST_F(RolloutVisibility, TitlesChooseTheEntryEachPanelFollows)
{
    // Panels stand in the order B, C, A and the titles in the order A, B, so position and entry
    // differ. With {false, true}, B follows entry 1 and stays shown, A follows entry 0 and is
    // hidden, and C matches no title.
    AddPanel(L"B");
    AddPanel(L"C");
    AddPanel(L"A");
    const wchar_t* const titles[] = {L"A", L"B"};
    UpdateParameterMapVisibilities(&descriptor_, &block_, {false, true}, Span<const wchar_t* const>(titles, 2));
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(rollup_.VisibilityCalls(), 2); // panel 1 is left alone
    UpdateParameterMapVisibilities(&descriptor_, &block_, {true, false}, Span<const wchar_t* const>(titles, 2));
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, true}));
}

TEST_F(RolloutVisibility, MapsChooseByTheirIdAndAPanelWithoutAMapKeepsItsPlace)
{
    const HWND general = AddPanel(L"General");
    AddPanel(L"Foreign"); // shown by no map of the descriptor
    const HWND shape = AddPanel(L"Shape");
    IParamMap2 generalMap(0, &block_, general);
    IParamMap2 shapeMap(1, &block_, shape);
    descriptor_.AddParamMap(&generalMap);
    descriptor_.AddParamMap(&shapeMap);
    // An empty title list makes the maps choose. Shape is panel 2 but its map has ID 1, so it
    // follows entry 1 and is hidden. Choosing by panel position would have hidden Foreign instead.
    UpdateParameterMapVisibilities(&descriptor_, &block_, {true, false, true}, {});
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(rollup_.VisibilityCalls(), 2);
}

TEST_F(RolloutVisibility, ASecondMapZeroFollowsTheLastEntry)
{
    const HWND first = AddPanel(L"First");
    const HWND second = AddPanel(L"Second");
    const HWND third = AddPanel(L"Third");
    IParamMap2 a(0, &block_, first);
    IParamMap2 b(1, &block_, second);
    IParamMap2 c(0, &block_, third);
    descriptor_.AddParamMap(&a);
    descriptor_.AddParamMap(&b);
    descriptor_.AddParamMap(&c);
    // The IDs are 0, 1, 0. The first map 0 follows entry 0, while the repeated one follows the
    // last entry, which is false. Had it followed its ID, the third panel would have stayed shown.
    UpdateParameterMapVisibilities(&descriptor_, &block_, {true, true, false}, {});
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false}));
}

// A visibility list longer than the rollup names panels the rollup does not have: they are neither asked
// about nor shown or hidden, whether titles or maps choose the entries.
TEST_F(RolloutVisibility, PanelsBeyondTheRollupAreLeftOut)
{
    const HWND general = AddPanel(L"General");
    AddPanel(L"");
    const wchar_t* const titles[] = {L"", L"General"};
    // Four entries meet a rollup of two panels, and the count of 2 calls shows that only existing
    // panels were touched.
    UpdateParameterMapVisibilities(&descriptor_, &block_, {false, true, true, true},
                                   Span<const wchar_t* const>(titles, 2));
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false}));
    EXPECT_EQ(rollup_.VisibilityCalls(), 2);

    // A map without a rollout of its own has no window, which no panel of the rollup has either.
    IParamMap2 generalMap(0, &block_, general);
    IParamMap2 closedMap(3, &block_, nullptr);
    descriptor_.AddParamMap(&generalMap);
    descriptor_.AddParamMap(&closedMap);
    // Map 0 follows entry 0 and hides General. Map 3 has an entry but no window to match, and
    // panel 1 has no map, so it stays hidden from before and the total rises only from 2 to 3.
    UpdateParameterMapVisibilities(&descriptor_, &block_, {false, true, true, true}, {});
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false}));
    EXPECT_EQ(rollup_.VisibilityCalls(), 3);
}

TEST_F(RolloutVisibility, FailuresThrowAndNothingHappensWithoutARollup)
{
    AddPanel(L"A");
    // With no titles given the descriptor's maps are walked, and the null one triggers the
    // assertion and the exception.
    descriptor_.AddParamMap(nullptr);
    EXPECT_THROW(UpdateParameterMapVisibilities(&descriptor_, &block_, {false}, {}), std::logic_error);
    EXPECT_TRUE(assertions_.HasFailure("currentMap != nullptr"));

    // Titles take the other route, which does not stumble over the null map. Panel A matches title
    // 1, but there is only entry 0, so the lookup throws before the panel is changed.
    const wchar_t* const titles[] = {L"B", L"A"};
    EXPECT_THROW(UpdateParameterMapVisibilities(&descriptor_, &block_, {false}, Span<const wchar_t* const>(titles, 2)),
                 std::out_of_range);
    EXPECT_TRUE(rollup_.IsPanelShown(0));

    // A missing rollup and a missing block are both accepted quietly. The count of 0 covers the
    // whole test, so the two calls that threw changed no panel either.
    map0_.SetIRollup(nullptr);
    UpdateParameterMapVisibilities(&descriptor_, &block_, {false}, Span<const wchar_t* const>(titles, 1));
    UpdateParameterMapVisibilities(&descriptor_, nullptr, {false}, Span<const wchar_t* const>(titles, 1));
    EXPECT_EQ(rollup_.VisibilityCalls(), 0);
}

TEST_F(MaxUtils, BrowsingStoresAConfirmedFileAndACancelChangesNothing)
{
    auto& control = GetMaxSdkControl();
    // This directory is the fallback when the caller passes no initial directory, as the first
    // browse does. The second passes its own and gets it.
    control.SetDirectory(1, L"/scenes");
    ParamBlockDesc2 desc;
    desc.AddParam(3, L"cacheFile", TYPE_STRING);
    IParamBlock2 block(&desc);
    block.SetValue(3, 0, L"old.abc");

    // No answer has been set for the dialog yet, which stands for the user cancelling, so the old
    // file name has to survive.
    BrowseFileForParam(false, &block, 3, GetAlembicFileFilters(), L"Open cache", nullptr);
    EXPECT_STREQ(block.GetStr(3), L"old.abc");
    control.SetFileDialogAnswer(L"/scenes/new.abc");
    BrowseFileForParam(true, &block, 3, GetAlembicFileFilters(), L"Save cache", L"/tmp");
    EXPECT_STREQ(block.GetStr(3), L"/scenes/new.abc");

    const auto& calls = control.FileDialogCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].save);
    EXPECT_EQ(calls[0].initialDir, L"/scenes");
    EXPECT_EQ(calls[0].title, L"Open cache");
    // Filters alternate between a description and its pattern, so one file type takes two strings.
    EXPECT_EQ(calls[0].filters, (std::vector<MSTR>{L"Alembic Files (*.abc)", L"*.abc"}));
    EXPECT_EQ(calls[0].parent, GetCOREInterface8()->GetMAXHWnd());
    EXPECT_TRUE(calls[1].save);
    EXPECT_EQ(calls[1].initialDir, L"/tmp");
    // Comparing addresses shows that repeated calls return the same filter list rather than a
    // fresh one.
    EXPECT_EQ(&GetAlembicFileFilters(), &GetAlembicFileFilters());
}

TEST_F(MaxUtils, TooltipsAreSetOnTheDialogsButtonWhichIsReleased)
{
    auto& control = GetMaxSdkControl();
    HWND dialog = control.NewWindow();
    HWND button = control.AddDialogItem(dialog, 1200);
    SetButtonTooltip(dialog, 1200, L"Pick guides");
    const ButtonSettings settings = control.ButtonSettingsOf(button);
    EXPECT_TRUE(settings.tooltipOn);
    EXPECT_EQ(settings.tooltip, L"Pick guides");
    EXPECT_EQ(settings.checkHighlight, 0);
    // The custom button interface has to be handed back after use. A nonzero count here would be a
    // leak.
    EXPECT_EQ(control.LiveCustomButtons(), 0);
    // No control has this ID, so the call has nothing to set and must not leave a button interface
    // behind.
    SetButtonTooltip(dialog, 1201, L"No such control");
    EXPECT_EQ(control.LiveCustomButtons(), 0);
}

TEST_F(MaxUtils, ParameterObjectsAreConvertedWithTheirOwnership)
{
    auto& control = GetMaxSdkControl();
    ParamBlockDesc2 desc;
    desc.AddParam(1, L"width", TYPE_FLOAT);
    desc.AddParam(2, L"emitter", TYPE_INODE);
    desc.AddParam(3, L"source", TYPE_REFTARG);
    IParamBlock2 block(&desc);
    auto* mesh = new TriObject;
    INode* emitter = AddNode(L"emitter", CreateDerivedObject(mesh));
    // A validity narrower than the caller's makes the intersection visible: [-100, 100] cut with
    // [0, 50] leaves [0, 50].
    emitter->SetTMValidity(Interval(0, 50));
    block.SetValue(2, 0, emitter);
    auto* poly = new PolyObject;
    AddNode(L"holder", poly);
    block.SetValue(3, 0, static_cast<ReferenceTarget*>(poly));

    // Parameter 1 is a float and holds no object, so the result is an empty pointer.
    EXPECT_FALSE(GetParamObjectAs(&block, 1, triObjectClassID, 0, nullptr));
    Interval validity(-100, 100);
    {
        // The node already evaluates to the requested class, so the pointer refers to the scene's
        // own mesh and must not delete it. The polygon object below has to be converted, which
        // creates a new object that the pointer owns.
        std::shared_ptr<Object> evaluated = GetParamObjectAs(&block, 2, triObjectClassID, 0, &validity);
        EXPECT_EQ(evaluated.get(), mesh);
        EXPECT_EQ(validity, Interval(0, 50));
        std::shared_ptr<Object> converted = GetParamObjectAs(&block, 3, triObjectClassID, 0, nullptr);
        ASSERT_NE(dynamic_cast<TriObject*>(converted.get()), nullptr);
    }
    // Both pointers have gone out of scope. Only the converted object was deleted, while the mesh
    // and the polygon object live on in the scene.
    EXPECT_EQ(control.DeletedObjects(), 1);
    EXPECT_TRUE(control.IsAlive(mesh));
    EXPECT_TRUE(control.IsAlive(poly));
    EXPECT_EQ(control.ReferencedDeletions(), 0);
}

// A texture map that records what was asked of it.
class RecordingTexmap : public Texmap
{
public:
    // Keeps a reference to the log, so the log has to outlive the map. The test declares it before
    // the maps for that reason.
    RecordingTexmap(const char* name, std::vector<std::string>& log) : name_(name), log_(log) {}
    AColor EvalColor(ShadeContext&) override { return AColor(); }
    void Update(TimeValue t, Interval& valid) override
    {
        log_.push_back(std::string("update ") + name_ + " " + std::to_string(t));
        // Narrows the caller's interval, which lets the test see that the validity is passed
        // through to the map.
        valid &= Interval(0, 10);
    }
    void LoadMapFiles(TimeValue) override { log_.push_back(std::string("load ") + name_); }
    int NumSubTexmaps() override { return static_cast<int>(subMaps.size()); }
    Texmap* GetSubTexmap(int index) override { return subMaps.at(static_cast<std::size_t>(index)); }
    // Holds plain pointers without owning them. A null entry stands for an unused slot.
    std::vector<Texmap*> subMaps;

private:
    const char* name_;
    std::vector<std::string>& log_;
};

TEST(MaxTexmaps, OnlyGivenMapsArePreparedWithTheirSubMapsDepthFirst)
{
    std::vector<std::string> log;
    RecordingTexmap third("third", log);
    RecordingTexmap child("child", log);
    RecordingTexmap grandChild("grandchild", log);
    RecordingTexmap sibling("sibling", log);
    // The null between the two children has to be skipped without ending the walk, or sibling
    // would be missing from the log.
    third.subMaps = {&child, nullptr, &sibling};
    child.subMaps = {&grandChild};
    Interval validity = FOREVER;
    // Only the third of five slots is filled. The map itself is updated once at time 7, then files
    // are loaded for it and its sub-maps. The sub-maps get no update of their own here.
    PrepareTexmaps(validity, 7, nullptr, nullptr, &third, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"update third 7", "load third", "load child", "load grandchild",
                                             "load sibling"}));
    EXPECT_EQ(validity, Interval(0, 10));
    // Null maps are accepted by both functions, and the log keeps its five entries.
    PrepareTexmap(nullptr, validity, 0);
    LoadMapFilesRecursive(nullptr, 0);
    EXPECT_EQ(log.size(), 5u);
}

TEST(MaxClamps, IntegersAndFloats)
{
    // The result tells whether the value had to move, so the bounds 0 and 3 themselves count as
    // unchanged while 5 and -1 do not.
    const struct
    {
        int value, expected;
        bool changed;
    } integers[] = {{5, 3, true}, {-1, 0, true}, {2, 2, false}, {0, 0, false}, {3, 3, false}};
    for (const auto& c : integers)
    {
        int value = c.value;
        EXPECT_EQ(ClampInt(value, 0, 3), c.changed) << c.value;
        EXPECT_EQ(value, c.expected) << c.value;
    }
    float f = 1.5f;
    EXPECT_TRUE(ClampFloat(f, 0.0f, 1.0f));
    EXPECT_EQ(f, 1.0f);
    f = -0.5f;
    EXPECT_TRUE(ClampFloat(f, 0.0f, 1.0f));
    EXPECT_EQ(f, 0.0f);
    // NaN compares false with both bounds, so it counts as unchanged and passes through. Callers
    // cannot rely on the clamp to remove it.
    f = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ClampFloat(f, 0.0f, 1.0f));
    EXPECT_TRUE(std::isnan(f));
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max
