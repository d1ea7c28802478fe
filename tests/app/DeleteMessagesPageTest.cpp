// SPDX-License-Identifier: MIT
// The page "Eliminar mensajes...": the proposed range in the pickers, a reversed range, the
// question answered No and Yes, and the compacted file afterwards.
#include <gtest/gtest.h>

#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>

#include "platform/ui/DialogUnits.h"
#include "platform/ui/WxUserPrompts.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"
#include "store/ui/CDeleteMessagesPage.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/support/ReportTestSupport.h"

namespace morvax::test {
namespace {

namespace fs = std::filesystem;

class DeleteMessagesPage : public MainWindowTest {
  protected:
    void SetUp() override {
        Start();
        AddMessage("q1<m1@x>", "ana@ejemplo.cu", 10, At(2026, 3, 5, 14, 7, 9), {"b@gmail.com"});
        AddMessage("q2<m2@x>", "ana@ejemplo.cu", 20, At(2026, 3, 6, 8, 0, 0), {"c@gmail.com"});
        AddMessage("q3<m3@x>", "ana@ejemplo.cu", 30, At(2026, 4, 1, 23, 59, 58), {"d@gmail.com"});
        ChooseMenu(main_, ids::kCmdDeleteMessages);
        page_ = main_->PageWindow();
    }
    // What pickers `dateId` and `timeId` show, as "YYYY-MM-DD HH:MM:SS".
    std::string Shown(int dateId, int timeId) const {
        const wxDateTime day = Find<wxDatePickerCtrl>(page_, dateId)->GetValue();
        int h = 0, m = 0, s = 0;
        Find<wxTimePickerCtrl>(page_, timeId)->GetTime(&h, &m, &s);
        return DateTime::FromParts(day.GetYear(), day.GetMonth() + 1, day.GetDay(), h, m, s)
            .FormatIso();
    }
    void Set(int dateId, int timeId, int year, int month, int day, int h, int m, int s) {
        const wxDateTime value(
            static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1),
            year, static_cast<wxDateTime::wxDateTime_t>(h),
            static_cast<wxDateTime::wxDateTime_t>(m), static_cast<wxDateTime::wxDateTime_t>(s));
        Find<wxDatePickerCtrl>(page_, dateId)->SetValue(value);
        Find<wxTimePickerCtrl>(page_, timeId)->SetValue(value);
    }
    static Rows Messages() { return QueryRows("SELECT checksum FROM emails ORDER BY checksum"); }

    wxWindow* page_ = nullptr;
};

TEST_F(DeleteMessagesPage, PickersProposeTheStoredRange) {
    EXPECT_EQ(Shown(ids::kInitialDate, ids::kInitialTime), "2026-03-05 14:07:09");
    EXPECT_EQ(Shown(ids::kFinalDate, ids::kFinalTime), "2026-04-01 23:59:58");
    EXPECT_EQ(TextOf(page_, ids::kIdOk), "Eliminar");
    EXPECT_TRUE(prompts.prompts.empty());
}

// The explanation keeps the template's two lines, centred where the template puts it; no time
// field is highlighted before the user reaches it; the calendars drop down clear
// of the column of the times.
TEST_F(DeleteMessagesPage,
       OpensWithATwoLineExplanationNothingHighlightedAndCalendarsClearOfTheTimes) {
    wxStaticText* explanation = nullptr;
    for (wxWindow* child : page_->GetChildren()) {
        auto* label = dynamic_cast<wxStaticText*>(child);
        if (label != nullptr && label->GetLabel().StartsWith("Todos los mensajes")) {
            explanation = label;
        }
    }
    ASSERT_NE(explanation, nullptr);
    wxString joined = explanation->GetLabel();
    EXPECT_LE(joined.Replace("\n", " "), 1u) << explanation->GetLabel();
    EXPECT_EQ(joined, ui::FromUtf8(texts::kDeletionExplanation));
    const wxRect templateBox = ui::DialogToPixels(page_, {81, 41, 170, 18});
    const wxRect box = explanation->GetRect();
    EXPECT_LE(box.GetHeight(), 2 * explanation->GetCharHeight() + 4);
    EXPECT_NEAR(box.GetLeft() + box.GetWidth() / 2,
                templateBox.GetLeft() + templateBox.GetWidth() / 2, 3);

    Flush();
    EXPECT_FALSE(AnyTextSelected(page_));

    // Each calendar drops down aligned with its field's right edge, clear of the time picker.
    for (const auto& [dateId, timeId] : {std::pair{ids::kInitialDate, ids::kInitialTime},
                                         std::pair{ids::kFinalDate, ids::kFinalTime}}) {
        SCOPED_TRACE(dateId);
        wxComboCtrl* combo = nullptr;
        for (wxWindow* child : page_->FindWindow(dateId)->GetChildren()) {
            combo = combo != nullptr ? combo : dynamic_cast<wxComboCtrl*>(child);
        }
        ASSERT_NE(combo, nullptr);
        combo->Popup();
        Flush();
        ASSERT_TRUE(combo->IsPopupShown());
        const wxRect calendar = combo->GetPopupWindow()->GetScreenRect();
        EXPECT_NEAR(calendar.GetRight(), combo->GetScreenRect().GetRight(), 2);
        EXPECT_LT(calendar.GetRight(), page_->FindWindow(timeId)->GetScreenRect().GetLeft());
        combo->Dismiss();
        Flush();
    }
}

TEST_F(DeleteMessagesPage, AReversedRangeIsRefusedAndThePageStays) {
    Set(ids::kInitialDate, ids::kInitialTime, 2026, 3, 6, 8, 0, 1);
    Set(ids::kFinalDate, ids::kFinalTime, 2026, 3, 6, 8, 0, 0);
    ASSERT_TRUE(Click(page_, ids::kIdOk));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, "Error: La Fecha inicial es mayor que la Fecha final");
    EXPECT_EQ(prompts.prompts[0].caption, "MORVAX");
    EXPECT_EQ(prompts.prompts[0].icon, PromptIcon::Error);
    EXPECT_TRUE(page_->IsShown());
    EXPECT_EQ(Messages().size(), 3u);
}

TEST_F(DeleteMessagesPage, AnsweringNoDeletesNothing) {
    prompts.answers.push_back(PromptAnswer::No);
    ASSERT_TRUE(Click(page_, ids::kIdOk));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, "Está seguro que desea proceder a eliminar los mensajes");
    EXPECT_EQ(prompts.prompts[0].caption, "MORVAX");
    EXPECT_EQ(prompts.prompts[0].icon, PromptIcon::Question);
    EXPECT_EQ(prompts.prompts[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(page_->IsShown());
    EXPECT_EQ(Messages().size(), 3u);
}

TEST_F(DeleteMessagesPage, AnsweringYesDeletesTheRangeAndCompacts) {
    // One second: exactly the message of that second goes.
    Set(ids::kInitialDate, ids::kInitialTime, 2026, 3, 6, 8, 0, 0);
    Set(ids::kFinalDate, ids::kFinalTime, 2026, 3, 6, 8, 0, 0);
    prompts.answers.push_back(PromptAnswer::Yes);
    ASSERT_TRUE(Click(page_, ids::kIdOk));
    EXPECT_EQ(prompts.prompts.size(), 1u);
    EXPECT_FALSE(page_->IsShown());
    ASSERT_TRUE(DatabaseConnection.IsOpen());
    EXPECT_EQ(Messages(), (Rows{{"q1<m1@x>"}, {"q3<m3@x>"}}));
    EXPECT_FALSE(fs::exists(databasePath + "$$$"));
}

TEST_F(DeleteMessagesPage, TheProposedRangeEmptiesTheDatabase) {
    ASSERT_TRUE(Click(page_, ids::kIdOk));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(page_->IsShown());
    // Shown again with no messages, both ends are the present moment.
    ChooseMenu(main_, ids::kCmdDeleteMessages);
    page_ = main_->PageWindow();
    EXPECT_EQ(Shown(ids::kInitialDate, ids::kInitialTime), Shown(ids::kFinalDate, ids::kFinalTime));
    EXPECT_EQ(Shown(ids::kInitialDate, ids::kInitialTime).substr(0, 10),
              DateTime::Now().FormatIso().substr(0, 10));
}

}  // namespace
}  // namespace morvax::test
