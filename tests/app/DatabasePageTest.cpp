// SPDX-License-Identifier: MIT
// The page "Base de datos...": pointing the program at another file (a good one, one that is
// no database) and copying the current file, with the connection open again afterwards.
#include <gtest/gtest.h>

#include <fstream>

#include <wx/textctrl.h>

#include "resources/Ids.h"
#include "resources/Texts.h"
#include "store/DatabaseLocation.h"
#include "store/ui/CDatabasePage.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/support/TestDatabase.h"

namespace morvax::test {
namespace {

namespace fs = std::filesystem;

class DatabasePage : public MainWindowTest {
  protected:
    wxWindow* Open() {
        CMainDlg& main = Start();
        ChooseMenu(&main, ids::kCmdDatabase);
        return main.PageWindow();
    }
};

TEST_F(DatabasePage, ChangeToAnotherDatabaseRemembersIt) {
    const fs::path other = Folder() / "otra" / "copia.mdb";
    fs::create_directories(other.parent_path());
    CreateTestDatabase(other);
    wxWindow* page = Open();
    fileDialogs.answers.push_back(other.string());
    ASSERT_TRUE(Click(page, ids::kChangeLocation));

    ASSERT_EQ(fileDialogs.requests.size(), 1u);
    const ui::FileDialogRequest& request = fileDialogs.requests[0];
    EXPECT_EQ(request.kind, ui::FileDialogRequest::Kind::Open);
    EXPECT_EQ(request.filter, "Base de datos (*.mdb)|*.mdb||");
    EXPECT_EQ(request.initialPath, DatabaseFile().string());
    EXPECT_TRUE(request.fileMustExist);

    EXPECT_TRUE(prompts.prompts.empty());
    EXPECT_EQ(databasePath, other.string());
    EXPECT_EQ(TextOf(page, ids::kDatabasePathEdit), other.string());
    EXPECT_EQ(RegisteredPath(), other.string());
    ASSERT_TRUE(DatabaseConnection.IsOpen());
    EXPECT_EQ(DatabaseConnection.Path(), other);
}

TEST_F(DatabasePage, ANonDatabaseFileKeepsTheCurrentOne) {
    const fs::path text = Folder() / "notas.mdb";
    std::ofstream(text) << "esto no es una base de datos\n";
    wxWindow* page = Open();
    fileDialogs.answers.push_back(text.string());
    ASSERT_TRUE(Click(page, ids::kChangeLocation));

    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text,
              "Error, Abriendo la nueva Base de Datos. \nSe abrirá nuevamente la base de datos "
              "actual");
    EXPECT_EQ(prompts.prompts[0].caption, "MORVAX");
    EXPECT_EQ(prompts.prompts[0].icon, PromptIcon::Error);
    EXPECT_EQ(databasePath, DatabaseFile().string());
    EXPECT_EQ(TextOf(page, ids::kDatabasePathEdit), DatabaseFile().string());
    EXPECT_EQ(RegisteredPath(), DatabaseFile().string());
    ASSERT_TRUE(DatabaseConnection.IsOpen());
    EXPECT_EQ(DatabaseConnection.Path(), DatabaseFile());
}

TEST_F(DatabasePage, WhenTheCurrentFileIsGoneTooBothMessagesShow) {
    const fs::path text = Folder() / "notas.mdb";
    std::ofstream(text) << "tampoco\n";
    wxWindow* page = Open();
    DatabaseConnection.Close();
    fs::remove(DatabaseFile());
    fileDialogs.answers.push_back(text.string());
    ASSERT_TRUE(Click(page, ids::kChangeLocation));
    ASSERT_EQ(prompts.prompts.size(), 2u);
    EXPECT_EQ(prompts.prompts[1].text, "Error, Abriendo nuevamente la Base de Datos actual");
    EXPECT_FALSE(DatabaseConnection.IsOpen());
    EXPECT_EQ(databasePath, DatabaseFile().string());
}

TEST_F(DatabasePage, CopyReplacesAnExistingFileWithoutAsking) {
    const fs::path target = Folder() / "respaldo.mdb";
    std::ofstream(target) << "un archivo viejo";
    wxWindow* page = Open();
    AddMessage("q1<m1@x>", "ana@ejemplo.cu", 10, At(2026, 1, 5, 10, 0, 0), {"bob@gmail.com"});
    fileDialogs.answers.push_back(target.string());
    ASSERT_TRUE(Click(page, ids::kMakeCopy));

    ASSERT_EQ(fileDialogs.requests.size(), 1u);
    EXPECT_EQ(fileDialogs.requests[0].kind, ui::FileDialogRequest::Kind::Save);
    EXPECT_EQ(fileDialogs.requests[0].defaultExtension, "mdb");
    EXPECT_EQ(fileDialogs.requests[0].initialPath, DatabaseFile().string());
    EXPECT_TRUE(prompts.prompts.empty());
    EXPECT_EQ(databasePath, DatabaseFile().string());
    EXPECT_EQ(RegisteredPath(), DatabaseFile().string());
    ASSERT_TRUE(DatabaseConnection.IsOpen());
    EXPECT_EQ(DatabaseConnection.Path(), DatabaseFile());
    // The copy is the database, message included.
    DatabaseConnection.Open(target, ";PWD=qm48t2vxr9d");
    EXPECT_EQ(QueryRows("SELECT COUNT(*) FROM emails"), Rows{{"1"}});
}

TEST_F(DatabasePage, AFailedCopyIsToldAndTheFileReopened) {
    wxWindow* page = Open();
    fileDialogs.answers.push_back((Folder() / "no" / "existe" / "copia.mdb").string());
    ASSERT_TRUE(Click(page, ids::kMakeCopy));
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, "Error, Creando copia de la Base de Datos");
    EXPECT_EQ(prompts.prompts[0].caption, "MORVAX");
    EXPECT_TRUE(DatabaseConnection.IsOpen());
}

TEST_F(DatabasePage, AServerDatabaseShowsNoPasswordAndIsNotCopiedAsAFile) {
    // The page shows the location the program runs on; no server needs to answer for this.
    CMainDlg& main = Start();
    const std::string file = databasePath;
    databasePath = "postgresql://ana:secreta@db.ejemplo.cu/morvax";
    ChooseMenu(&main, ids::kCmdDatabase);
    wxWindow* page = main.PageWindow();
    EXPECT_EQ(TextOf(page, ids::kDatabasePathEdit), "postgresql://ana:****@db.ejemplo.cu/morvax");
    fileDialogs.answers.push_back((Folder() / "copia.mdb").string());
    ASSERT_TRUE(Click(page, ids::kMakeCopy));
    EXPECT_TRUE(fileDialogs.requests.at(0).initialPath.empty());
    ASSERT_EQ(prompts.prompts.size(), 1u);
    EXPECT_EQ(prompts.prompts[0].text, texts::kServerCopyRefused);
    EXPECT_FALSE(fs::exists(Folder() / "copia.mdb"));
    databasePath = file;
}

TEST_F(DatabasePage, CancelledDialogsChangeNothing) {
    wxWindow* page = Open();
    ASSERT_TRUE(Click(page, ids::kChangeLocation));
    ASSERT_TRUE(Click(page, ids::kMakeCopy));
    EXPECT_EQ(fileDialogs.requests.size(), 2u);
    EXPECT_TRUE(prompts.prompts.empty());
    EXPECT_EQ(databasePath, DatabaseFile().string());
    EXPECT_TRUE(DatabaseConnection.IsOpen());
    EXPECT_FALSE(fs::exists(Folder() / "respaldo.mdb"));
}

TEST_F(DatabasePage, ControlsAsTheTemplateHasThem) {
    wxWindow* page = Open();
    EXPECT_EQ(TextOf(page, ids::kChangeLocation), "Cambiar ubicación de la base de datos");
    EXPECT_EQ(TextOf(page, ids::kMakeCopy), "Hacer copia de la base de datos");
    EXPECT_EQ(TextOf(page, ids::kIdCancel), "Cerrar");
    EXPECT_EQ(page->FindWindow(ids::kIdOk), nullptr);
    auto* edit = Find<wxTextCtrl>(page, ids::kDatabasePathEdit);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->IsEditable());
}

}  // namespace
}  // namespace morvax::test
