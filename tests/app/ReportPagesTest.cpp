// SPDX-License-Identifier: MIT
// The five report pages driven through their controls: the statement each stores with its
// defaults and the report it opens, "Cualquiera" and the domain list, the user list per
// direction, refusals that write nothing, and the target group's caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/renderer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/textctrl.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

#include "platform/ui/WxUserPrompts.h"
#include "reports/ui/CReportPage.h"
#include "reports/viewer/CPrintEngine.h"
#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/ReportStatements.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/viewer/RecordingEngine.h"
#include "tools/screenshots/ReadScreen.h"

namespace morvax::test {
namespace {

using Texts = std::vector<std::string>;

// Each test opens report pages through the main window's menu. The `prompts`, `launcher`,
// `busyAtLaunch`, `printEngine` and `main_` members come from MainWindowTest, and so do Start,
// Stop and ChooseMenu.
class ReportPages : public MainWindowTest {
  protected:
    void Open(int command) {
        CMainDlg& main = Start();
        // googletest builds a new fixture for every test, so `stored_` is false once per test. The
        // sample is stored at most once, however many times a looping test calls Open.
        if (!stored_) {  // the file keeps the messages from one window to the next
            StoreSampleTraffic();
            stored_ = true;
        }
        ChooseMenu(&main, command);
        page_ = main.PageWindow();
        // Every command used with Open must show a CReportPage, or the test stops here.
        ASSERT_NE(dynamic_cast<ui::CReportPage*>(page_), nullptr);
    }
    static std::string StoredQuery(std::string_view name) {
        // Reads the statement saved under `name` in the querydefs table.
        const Rows rows =
            QueryRows("SELECT sql FROM querydefs WHERE name = '" + std::string(name) + "'");
        return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : std::string("<none>");
    }
    // A user's click on a check box or radio button: its value changes, then its command.
    template <typename Control>
    void ClickControl(int id, wxEventType type, bool value) {
        // Acts as a user would: a disabled control cannot be clicked, so that is asserted first.
        // The value is set before the event because setting a check box or radio button value
        // raises no event, and the page's handler reads the new value.
        auto* control = Find<Control>(page_, id);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->IsEnabled());
        control->SetValue(value);
        wxCommandEvent click(type, id);
        click.SetEventObject(control);
        click.SetInt(value ? 1 : 0);
        control->ProcessWindowEvent(click);
        // Flush lets whatever the handler queued take effect before the caller checks the page.
        Flush();
    }
    void ToggleAny(bool value) { ClickControl<wxCheckBox>(ids::kAnyDomain, wxEVT_CHECKBOX, value); }
    void ClickDirection(bool sent) {
        ClickControl<wxRadioButton>(sent ? ids::kSentRadio : ids::kReceivedRadio, wxEVT_RADIOBUTTON,
                                    true);
    }
    // A control that does not exist on this page counts as disabled.
    bool Enabled(int id) const {
        wxWindow* window = page_->FindWindow(id);
        return window != nullptr && window->IsEnabled();
    }
    // The colour the screen shows in the middle of control `id` (an empty list's background).
    wxColour ShownColour(int id) const {
        wxWindow* window = page_->FindWindow(id);
        // Update and Flush make pending paints reach the screen first. The single pixel sampled is
        // halfway across and three quarters down. For a rect at (100,200) sized 200 by 80, that is
        // (200,260). If the screen cannot be read, the result is an invalid colour.
        window->Update();
        Flush();
        const wxRect rect = window->GetScreenRect();
        const wxImage pixel = ReadScreen(wxRect(rect.GetLeft() + rect.GetWidth() / 2,
                                                rect.GetTop() + rect.GetHeight() * 3 / 4, 1, 1));
        return pixel.IsOk()
                   ? wxColour(pixel.GetRed(0, 0), pixel.GetGreen(0, 0), pixel.GetBlue(0, 0))
                   : wxColour();
    }
    // The X server draws after the toolkit asks, so a colour is read once it has stopped changing
    // (or, with `unlike`, once it differs from that one), for at most two seconds.
    wxColour SettledColour(int id, const wxColour& unlike = wxColour()) const {
        // This makes up to 40 reads, 50 ms apart, which is two seconds at most. If the colour
        // never settles, the last read is returned.
        wxColour last = ShownColour(id);
        int same = 0;
        for (int tries = 0; tries < 40; ++tries) {
            wxMilliSleep(50);
            const wxColour now = ShownColour(id);
            // `same` counts how many reads in a row repeated the previous one. Any change starts
            // the count again.
            same = now == last ? same + 1 : 0;
            last = now;
            if (unlike.IsOk() ? now != unlike : same >= 3) {
                break;
            }
        }
        return last;
    }
    // Returns an empty string when the page has no target group.
    std::string Caption() const {
        auto* group = Find<wxStaticBox>(page_, ids::kTargetGroup);
        return group == nullptr ? std::string() : ui::ToUtf8(group->GetLabel());
    }
    // The texts are sorted so that comparisons ignore the order the list shows. A missing list
    // gives no texts.
    Texts ListTexts(int id) const {
        Texts texts;
        auto* list = Find<wxListCtrl>(page_, id);
        for (long i = 0; list != nullptr && i < list->GetItemCount(); ++i) {
            texts.push_back(ui::ToUtf8(list->GetItemText(i)));
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    // A missing list counts as not all checked, while an existing empty list counts as all
    // checked.
    bool AllChecked(int id) const {
        auto* list = Find<wxListCtrl>(page_, id);
        for (long i = 0; list != nullptr && i < list->GetItemCount(); ++i) {
            if (!list->IsItemChecked(i)) {
                return false;
            }
        }
        return list != nullptr;
    }
    // "Adicionar", then the in-place edit ends with Enter after `text`, or with Escape.
    void AddDomain(const char* text, bool enter) {
        // The add button must open the in-place editor on a new entry. EndEditLabel takes
        // "cancel", so Enter passes false and Escape passes true.
        auto* list = Find<wxListCtrl>(page_, ids::kReportDomainList);
        ASSERT_TRUE(Click(page_, ids::kReportAddDomain));
        ASSERT_NE(list->GetEditControl(), nullptr);
        list->GetEditControl()->SetValue(wxString::FromUTF8(text));
        list->EndEditLabel(!enter);
        Flush();
    }

    wxWindow* page_ = nullptr;
    bool stored_ = false;
};

// `query` is the querydefs name the page writes its statement under. `reportFile`, `title` and
// `optionFlag` are what each launch of the report must carry.
struct PageCase {
    const char* name;
    int command;
    std::string_view query;
    std::string_view reportFile;
    std::string_view title;
    int optionFlag;
    std::string expected;  // the statement stored with the page's defaults
};

// The statement a page builds for its defaults: sent messages over the stored ones' range, no
// restriction (the texts themselves are checked in tests/reports/StatementTableTest.cpp).
std::string Defaults(std::string (*statement)(const StatementChoice&)) {
    // The choice is sent messages from 2006-03-06 23:59:58 to 2006-03-09 00:00:00, with both flags
    // false and an empty text, matching what a freshly opened page holds.
    return statement(
        {Direction::Sent,
         {DateTime::FromParts(2006, 3, 6, 23, 59, 58), DateTime::FromParts(2006, 3, 9, 0, 0, 0)},
         false,
         false,
         ""});
}

const std::vector<PageCase>& PageCases() {
    // The list is built once, on first use, and each expected statement is computed by that page's
    // own statement builder.
    static const std::vector<PageCase> cases = {
        {"users", ids::kCmdUserReport, kUsersQuery, "Mensajes Enviados por Usuarios.rpt",
         texts::kTitleUsersSent, 1, Defaults(UserReportStatement)},
        {"domains", ids::kCmdDomainReport, kDomainsQuery, "Mensajes Enviados por Dominio.rpt",
         texts::kTitleDomainsSent, 0, Defaults(DomainReportStatement)},
        {"countries", ids::kCmdCountryReport, kCountriesQuery, "Mensajes Enviados por Paises.rpt",
         texts::kTitleCountriesSent, 0, Defaults(CountryReportStatement)},
        {"user domains", ids::kCmdUserDomainReport, kUserDomainsQuery,
         "Mensajes Enviados por Usuarios a Dominios.rpt", texts::kTitleUsersSent, 1,
         Defaults(UserDomainReportStatement)},
        {"user countries", ids::kCmdUserCountryReport, kUserCountriesQuery,
         "Mensajes Enviados por Usuarios a Paises.rpt", texts::kTitleCountriesSent, 0,
         Defaults(UserCountryReportStatement)},
    };
    return cases;
}

TEST_F(ReportPages, DefaultsStoreTheStatementAndOpenTheReportTwice) {
    // Each case stops its window at the end, so the next case starts from a fresh main window. The
    // launches and busy flags are cleared by hand because they stay in the fixture.
    for (const PageCase& c : PageCases()) {
        SCOPED_TRACE(c.name);
        Open(c.command);
        const std::string before = StoredQuery(c.query);
        ASSERT_TRUE(Click(page_, ids::kIdOk));
        const std::string stored = StoredQuery(c.query);
        EXPECT_NE(stored, before);
        // Every country checked is no restriction either.
        EXPECT_EQ(stored, c.expected);
        EXPECT_TRUE(prompts.prompts.empty());
        // A second request from the same page.
        ASSERT_TRUE(Click(page_, ids::kIdOk));
        // Launches pile up across both clicks, so the second request from the same page makes two.
        ASSERT_EQ(launcher.launches.size(), 2u);
        for (const RecordingLauncher::Launch& launch : launcher.launches) {
            EXPECT_EQ(launch.reportFile, c.reportFile);
            EXPECT_EQ(launch.title, c.title);
            EXPECT_EQ(launch.optionFlag, c.optionFlag);
        }
        EXPECT_EQ(main_->PageWindow(), page_);  // the page stays
        // The busy pointer showed while the report was asked for, and is gone afterwards.
        EXPECT_EQ(busyAtLaunch, (std::vector<bool>{true, true}));
        EXPECT_FALSE(wxIsBusy());
        launcher.launches.clear();
        busyAtLaunch.clear();
        Stop();
    }
}

// Where this platform's buttons are wider than the template allows, the domain list makes room:
// the list and its buttons stay inside the target group, side by side, and the group stays
// within the page's rule lines.
TEST_F(ReportPages, DomainListAndButtonsStayInsideTheGroupBetweenTheRules) {
    for (const int command : {ids::kCmdDomainReport, ids::kCmdUserDomainReport}) {
        SCOPED_TRACE(command);
        Open(command);
        const wxRect group = Find<wxStaticBox>(page_, ids::kTargetGroup)->GetRect();
        const wxRect list = page_->FindWindow(ids::kReportDomainList)->GetRect();
        // The right edge of the widest rule line on the page. Asserting it is positive makes sure
        // at least one rule was found.
        int ruleRight = 0;
        for (wxWindow* child : page_->GetChildren()) {
            if (dynamic_cast<wxStaticLine*>(child) != nullptr) {
                ruleRight = std::max(ruleRight, child->GetRect().GetRight());
            }
        }
        ASSERT_GT(ruleRight, 0);
        EXPECT_LE(group.GetRight(), ruleRight);
        // Contains needs the whole rectangle inside the group. Not intersecting the list means
        // each button sits beside the list, not over it.
        EXPECT_TRUE(group.Contains(list));
        for (const int id : {ids::kReportAddDomain, ids::kReportRemoveDomain, ids::kAnyDomain}) {
            const wxRect control = page_->FindWindow(id)->GetRect();
            EXPECT_TRUE(group.Contains(control)) << id;
            EXPECT_FALSE(control.Intersects(list)) << id;
        }
        Stop();
    }
}

// The program starts with the user's locale, so the pickers show dates in its order: day first
// in Spanish. The window tests run once more under es_ES.UTF-8 with MORVAX_EXPECT_SPANISH set
// (see tests/app/CMakeLists.txt), where a missing Spanish locale is a failure.
TEST_F(ReportPages, DatesShowInTheOrderOfTheUsersLocale) {
    // Spanish is decided by the current UI locale's name starting with "es".
    const bool spanish = wxUILocale::GetCurrent().GetName().StartsWith("es");
    if (std::getenv("MORVAX_EXPECT_SPANISH") != nullptr) {
        ASSERT_TRUE(spanish) << "es_ES.UTF-8 is not installed (scripts/deps.sh installs it)";
    }
    Open(ids::kCmdDomainReport);
    Flush();
    EXPECT_FALSE(AnyTextSelected(page_))
        << "a time field is highlighted before the user gets there";
    auto* initial = Find<wxDatePickerCtrl>(page_, ids::kDomainPickers[0]);
    ASSERT_NE(initial, nullptr);
    // For 8 March 2026, day-first order shows "08/03/" and month-first shows "03/08/". Only the
    // first six characters are compared, so the year's width does not matter.
    initial->SetValue(wxDateTime(8, wxDateTime::Mar, 2026));
    Flush();
    const std::string shown = ui::ToUtf8(ShownText(initial));
    EXPECT_EQ(shown.substr(0, 6), spanish ? "08/03/" : "03/08/") << shown;
}

TEST_F(ReportPages, AnyDomainEnablesTheListAndItsButtons) {
    for (int command : {ids::kCmdDomainReport, ids::kCmdUserReport, ids::kCmdUserDomainReport}) {
        SCOPED_TRACE(command);
        Open(command);
        // The page opens with "any domain" checked, so the list and both its buttons start
        // disabled.
        EXPECT_TRUE(Find<wxCheckBox>(page_, ids::kAnyDomain)->GetValue());
        EXPECT_FALSE(Enabled(ids::kReportDomainList));
        EXPECT_FALSE(Enabled(ids::kReportAddDomain));
        EXPECT_FALSE(Enabled(ids::kReportRemoveDomain));
        // The list's look is read while it is disabled. The assertion makes sure the screen could
        // be read at all.
        const wxColour disabledLook = SettledColour(ids::kReportDomainList);
        ASSERT_TRUE(disabledLook.IsOk());

        // Unchecking enables the list and the add button. Remove stays disabled while the list is
        // empty.
        ToggleAny(false);
        EXPECT_TRUE(Enabled(ids::kReportDomainList));
        // The disabled list must not look like the enabled one.
        EXPECT_NE(SettledColour(ids::kReportDomainList, disabledLook), disabledLook);
        EXPECT_TRUE(Enabled(ids::kReportAddDomain));
        EXPECT_FALSE(Enabled(ids::kReportRemoveDomain));

        // "Adicionar" then Escape takes the new entry back.
        AddDomain("tomado.cu", false);
        // The cancelled entry is gone, so there is still nothing to remove.
        EXPECT_TRUE(ListTexts(ids::kReportDomainList).empty());
        EXPECT_FALSE(Enabled(ids::kReportRemoveDomain));

        AddDomain("gmail.com", true);
        EXPECT_EQ(ListTexts(ids::kReportDomainList), Texts{"gmail.com"});
        EXPECT_TRUE(Enabled(ids::kReportRemoveDomain));

        // Checking the box again disables everything but keeps the entries. That is why remove
        // comes back enabled on the next uncheck: "gmail.com" is still in the list.
        ToggleAny(true);
        EXPECT_FALSE(Enabled(ids::kReportDomainList));
        EXPECT_FALSE(Enabled(ids::kReportAddDomain));
        EXPECT_FALSE(Enabled(ids::kReportRemoveDomain));
        ToggleAny(false);
        EXPECT_TRUE(Enabled(ids::kReportRemoveDomain));
        Stop();
    }
}

TEST_F(ReportPages, TypedDomainsRestrictTheRequestAndEliminarRemovesThem) {
    Open(ids::kCmdDomainReport);
    ToggleAny(false);
    AddDomain("gmail.com", true);
    AddDomain("yahoo.fr", true);
    ASSERT_TRUE(Click(page_, ids::kIdOk));
    // The typed domains are written to the dominios table, and the stored statement joins against
    // that table.
    EXPECT_EQ(Column("dominios", "dominio"), (Texts{"gmail.com", "yahoo.fr"}));
    EXPECT_NE(StoredQuery("MensajesPorDominios")
                  .find("INNER JOIN dominios ON mensajes.to_host = dominios.dominio) "),
              std::string::npos);

    auto* list = Find<wxListCtrl>(page_, ids::kReportDomainList);
    // Both entries are selected so that a single remove empties the list, which disables remove
    // again.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ASSERT_TRUE(Click(page_, ids::kReportRemoveDomain));
    EXPECT_TRUE(ListTexts(ids::kReportDomainList).empty());
    EXPECT_FALSE(Enabled(ids::kReportRemoveDomain));

    // Unchecked with an empty list: refused before anything is written.
    launcher.launches.clear();
    // The refusal shows one prompt and launches nothing.
    ASSERT_TRUE(Click(page_, ids::kIdOk));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, texts::kNoTargetDomain);
    EXPECT_TRUE(launcher.launches.empty());
}

TEST_F(ReportPages, EveryUserUncheckedIsRefusedAndWritesNothing) {
    for (int command :
         {ids::kCmdUserReport, ids::kCmdUserDomainReport, ids::kCmdUserCountryReport}) {
        SCOPED_TRACE(command);
        Open(command);
        // Each user page saves under its own querydefs name. The same choice is repeated below to
        // check that the statement was left alone.
        const std::string before =
            StoredQuery(command == ids::kCmdUserReport         ? "MensajesPorUsuarios"
                        : command == ids::kCmdUserDomainReport ? "MensajesDeUsuariosPorDominios"
                                                               : "MensajesDeUsuariosPorPaises");
        const Texts usersBefore = Column("usuarios", "usuario");
        // The user-by-country page has its own unmark-all button id.
        const int unmark = command == ids::kCmdUserCountryReport ? ids::kUserCountryUserUnmarkAll
                                                                 : ids::kUserUnmarkAll;
        ASSERT_TRUE(Click(page_, unmark));
        ASSERT_TRUE(Click(page_, ids::kIdOk));
        ASSERT_EQ(prompts.prompts.size(), 1u);
        EXPECT_EQ(prompts.prompts[0].text, texts::kNoUserSelected);
        EXPECT_EQ(prompts.prompts[0].caption, "MORVAX");
        EXPECT_TRUE(launcher.launches.empty());
        // The refused request must not touch the usuarios table or the saved statement.
        EXPECT_EQ(Column("usuarios", "usuario"), usersBefore);
        EXPECT_EQ(
            StoredQuery(command == ids::kCmdUserReport         ? "MensajesPorUsuarios"
                        : command == ids::kCmdUserDomainReport ? "MensajesDeUsuariosPorDominios"
                                                               : "MensajesDeUsuariosPorPaises"),
            before);
        // The prompts are cleared by hand because the fixture, and its recorded prompts, carry
        // over into the next loop pass.
        prompts.prompts.clear();
        Stop();
    }
}

TEST_F(ReportPages, OneUserUncheckedGoesIntoUsuarios) {
    Open(ids::kCmdUserReport);
    auto* users = Find<wxListCtrl>(page_, ids::kUserList);
    // Searching from -1 starts at the first item. -1 comes back when no item has that text.
    const long maria = users->FindItem(-1, "maria");
    ASSERT_NE(maria, -1);
    users->CheckItem(maria, false);
    ASSERT_TRUE(Click(page_, ids::kIdOk));
    Texts stored = Column("usuarios", "usuario");
    std::sort(stored.begin(), stored.end());
    // Only the users left checked are stored, so "maria" is missing from the table.
    EXPECT_EQ(stored, (Texts{"ana", "luis", "pedro"}));
    EXPECT_NE(StoredQuery("MensajesPorUsuarios")
                  .find("INNER JOIN usuarios ON mensajes.from_user = usuarios.usuario) "),
              std::string::npos);
}

TEST_F(ReportPages, InitialDateLaterThanFinalIsRefused) {
    const struct {
        int command;
        int initialDate;
        std::string_view query;
    } cases[] = {{ids::kCmdUserReport, ids::kUserPickers[0], "MensajesPorUsuarios"},
                 {ids::kCmdDomainReport, ids::kDomainPickers[0], "MensajesPorDominios"},
                 {ids::kCmdCountryReport, ids::kCountryPickers[0], "MensajesPorPaises"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Open(c.command);
        const std::string before = StoredQuery(c.query);
        auto* initial = Find<wxDatePickerCtrl>(page_, c.initialDate);
        ASSERT_NE(initial, nullptr);
        // 1 January 2010 falls after the final date, which the sample traffic puts in March 2006,
        // so the page must refuse.
        initial->SetValue(wxDateTime(1, wxDateTime::Jan, 2010));
        ASSERT_TRUE(Click(page_, ids::kIdOk));
        ASSERT_EQ(prompts.prompts.size(), 1u);
        EXPECT_EQ(prompts.prompts[0].text, texts::kDateOrderError);
        EXPECT_TRUE(launcher.launches.empty());
        EXPECT_EQ(StoredQuery(c.query), before);
        prompts.prompts.clear();
        Stop();
    }
}

TEST_F(ReportPages, DirectionSwitchesTheCaptionAndRefillsTheUsers) {
    const struct {
        int command;
        std::string_view destino;
        std::string_view origen;
    } cases[] = {
        {ids::kCmdDomainReport, texts::kTargetDomainsSent, texts::kTargetDomainsReceived},
        {ids::kCmdCountryReport, texts::kTargetCountriesSent, texts::kTargetCountriesReceived},
        {ids::kCmdUserReport, texts::kTargetDomainsSent, texts::kTargetDomainsReceived},
        {ids::kCmdUserDomainReport, texts::kTargetDomainsSent, texts::kTargetDomainsReceived},
        {ids::kCmdUserCountryReport, texts::kTargetCountriesSent, texts::kTargetCountriesReceived},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Open(c.command);
        // Only the pages with a user list also check that the list is refilled.
        const bool hasUsers = page_->FindWindow(ids::kUserList) != nullptr;
        EXPECT_EQ(Caption(), c.destino);
        EXPECT_TRUE(Find<wxRadioButton>(page_, ids::kSentRadio)->GetValue());
        if (hasUsers) {
            EXPECT_EQ(ListTexts(ids::kUserList), (Texts{"ana", "luis", "maria", "pedro"}));
            // The first user is unchecked so that the refill can be seen to bring back a fully
            // checked list.
            Find<wxListCtrl>(page_, ids::kUserList)->CheckItem(0, false);
        }
        ClickDirection(false);
        EXPECT_EQ(Caption(), c.origen);
        if (hasUsers) {
            // The received direction lists only the users who received messages, all checked
            // again.
            EXPECT_EQ(ListTexts(ids::kUserList), (Texts{"ana", "luis"}));
            EXPECT_TRUE(AllChecked(ids::kUserList));
        }
        ClickDirection(true);
        EXPECT_EQ(Caption(), c.destino);
        Stop();
    }
}

TEST_F(ReportPages, CountryListMarksAndUnmarksEveryCountry) {
    Open(ids::kCmdCountryReport);
    auto* countries = Find<wxListCtrl>(page_, ids::kCountryList);
    // The country list starts fully checked, and unmark-all clears every item.
    ASSERT_GT(countries->GetItemCount(), 100);
    EXPECT_TRUE(AllChecked(ids::kCountryList));
    ASSERT_TRUE(Click(page_, ids::kCountryUnmarkAll));
    for (long i = 0; i < countries->GetItemCount(); ++i) {
        ASSERT_FALSE(countries->IsItemChecked(i));
    }
    const long cu = countries->FindItem(-1, "cu");
    ASSERT_NE(cu, -1);
    countries->CheckItem(cu, true);
    ASSERT_TRUE(Click(page_, ids::kIdOk));
    // The one country left checked is what gets written to dominios.
    EXPECT_EQ(Column("dominios", "dominio"), Texts{"cu"});
    ASSERT_TRUE(Click(page_, ids::kCountryMarkAll));
    EXPECT_TRUE(AllChecked(ids::kCountryList));
}

TEST_F(ReportPages, LongUserNamesShowWholeBesideTheirCheckBoxes) {
    const std::string name = "manuel.rodriguez.fernandez.de.la.torre.g";
    Open(ids::kCmdUserReport);
    // The page is opened first so the sample traffic is already stored before this extra message
    // is added. Stopping afterwards means each page below is built afresh and lists the long name.
    AddMessage("q10", name + "@ejemplo.cu", 100, At(2006, 3, 8, 13, 0, 0), {"bob@gmail.com"});
    Stop();
    for (int command :
         {ids::kCmdUserReport, ids::kCmdUserDomainReport, ids::kCmdUserCountryReport}) {
        SCOPED_TRACE(command);
        Open(command);
        auto* users = Find<wxListCtrl>(page_, ids::kUserList);
        ASSERT_NE(users, nullptr);
        ASSERT_NE(users->FindItem(-1, wxString::FromUTF8(name)), -1);
        // The generic list draws the check box with 5 pixels on either side, then the text.
        const int needed = users->GetTextExtent(wxString::FromUTF8(name)).x +
                           wxRendererNative::Get().GetCheckBoxSize(users).x + 2 * 5;
        EXPECT_GE(users->GetColumnWidth(0), needed);
        Stop();
    }
}

TEST_F(ReportPages, SizeThresholdStartsAtEveryMessage) {
    Open(ids::kCmdUserReport);
    auto* threshold = Find<wxChoice>(page_, ids::kSizeThreshold);
    ASSERT_NE(threshold, nullptr);
    // The size choice has seven entries. The first, selected by default, means every message.
    EXPECT_EQ(threshold->GetCount(), 7u);
    EXPECT_EQ(threshold->GetSelection(), 0);
    EXPECT_EQ(ui::ToUtf8(threshold->GetString(0)), texts::kSizeAll);
    // The second entry adds the condition that messages be larger than 10000 to the stored
    // statement.
    threshold->SetSelection(1);
    ASSERT_TRUE(Click(page_, ids::kIdOk));
    EXPECT_NE(StoredQuery("MensajesPorUsuarios").find("AND (mensajes.size > 10000) "),
              std::string::npos);
}

TEST_F(ReportPages, InternationalDomainsLeavesThePageAsItWas) {
    // The recording engine captures what the print engine is asked to do. Setting `printEngine`
    // lets the window use it, and it is unset and closed at the end.
    morvax::testing::RecordingEngine recorder;
    CPrintEngine engine(recorder.Exports());
    engine.Open();
    printEngine = &engine;
    Open(ids::kCmdUserReport);
    auto* users = Find<wxListCtrl>(page_, ids::kUserList);
    ASSERT_GT(users->GetItemCount(), 0);
    users->CheckItem(0, false);
    // Switching direction refills the users, so the first user is unchecked again on the received
    // list.
    ClickDirection(false);
    users->CheckItem(0, false);

    ChooseMenu(main_, ids::kCmdInternationalDomains);
    Flush();
    bool opened = false;
    bool titled = false;
    // The recorded calls are scanned for the domains report being opened and for its title.
    for (const morvax::testing::EngineCall& call : recorder.Calls()) {
        opened |= call.text.ends_with("dominios.rpt");
        titled |= call.text == "Listado de dominios definidos internacionalmente";
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(titled);
    EXPECT_TRUE(launcher.launches.empty());  // no page request was made
    // The menu command leaves the page showing, with the user still unchecked and the caption
    // still for received messages.
    EXPECT_EQ(main_->PageWindow(), page_);
    EXPECT_FALSE(users->IsItemChecked(0));
    EXPECT_EQ(Caption(), texts::kTargetDomainsReceived);
    Stop();
    printEngine = nullptr;
    engine.Close();
}

}  // namespace
}  // namespace morvax::test
