// The main window as start-up leaves it, the pop-ups and closePopup, the passcode lock, and a
// start-up that cannot find its logo.

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/view/program_editor_side.h"
#include "image_copy.h"
#include "shell_fixture.h"
#include "tk/widgets.h"

namespace {

using namespace apptest;
using tktest::cget;
using tktest::gridInfo;

using MainWindow = ShellTest;

TEST_F(MainWindow, StartsWithItsTitleFramesAndFourButtons) {
    // Title, non-resizable frame and white background come first; then the grid places, the ttk
    // style, the four buttons, and last that clicks on the disabled transfer buttons reach nothing
    // while no controller is connected.
    EXPECT_EQ(tk::callText({"wm", "title", "."}), "Zephrin LX V1.2.1");
    EXPECT_EQ(tk::callText({"wm", "resizable", "."}), "0 0");
    EXPECT_EQ(cget(".", "-background"), "white");

    // Each field holds the text Tk's grid info reports for that option, so the checks compare
    // strings: an uneven padding reads as "1 0" (top 1, bottom 0) and an empty sticky means the
    // widget is centred in its cell.
    struct Place {
        std::string path, parent, column, row, padx, pady, sticky;
    };
    const std::vector<Place> places = {
        {shell->widgets().zephrin_MainFrame, ".", "0", "1", "0", "1 0", ""},
        {shell->widgets().zephrin_LeftFrame, shell->widgets().zephrin_MainFrame, "0", "0", "0", "0", "nesw"},
        {shell->widgets().zephrin_RightFrame, shell->widgets().zephrin_MainFrame, "1", "0", "0", "0", "nesw"},
        {shell->widgets().zephrin_rightFrame_ProgLblFrame, shell->widgets().zephrin_RightFrame, "0", "0", "10", "10",
         "nesw"},
        {shell->widgets().zephrin_LeftFrame_Frame, shell->widgets().zephrin_LeftFrame, "0", "0", "10", "10", "nesw"},
        {shell->widgets().zephrin_SettingsLabelFrame, shell->widgets().zephrin_LeftFrame, "0", "2", "10", "10", "esw"},
        {shell->widgets().zeprhin_ActionsLabelFrame, shell->widgets().zephrin_LeftFrame, "0", "3", "10", "10", "esw"},
        {shell->widgets().zephrin_LogoContainer, shell->widgets().zephrin_LeftFrame, "0", "4", "0", "10 30", ""},
        {shell->widgets().zephrin_BtnOpts, shell->widgets().zephrin_SettingsLabelFrame, "0", "0", "4", "4", ""},
        {shell->widgets().zephrin_BtnSeqs, shell->widgets().zephrin_SettingsLabelFrame, "1", "0", "7", "4", ""},
        {shell->widgets().zephrin_BtnUpl, shell->widgets().zeprhin_ActionsLabelFrame, "0", "1", "4", "4", ""},
        {shell->widgets().zephrin_BtnDnwl, shell->widgets().zeprhin_ActionsLabelFrame, "1", "1", "7", "4", ""},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.path);
        auto info = gridInfo(p.path);
        // "-in" names the container the widget is gridded into, so the parent column of the table
        // names grid containers rather than path prefixes.
        EXPECT_EQ(info["-in"], p.parent);
        EXPECT_EQ(info["-column"], p.column);
        EXPECT_EQ(info["-row"], p.row);
        EXPECT_EQ(info["-padx"], p.padx);
        EXPECT_EQ(info["-pady"], p.pady);
        EXPECT_EQ(info["-sticky"], p.sticky);
    }
    EXPECT_EQ(cget(shell->widgets().zephrin_MainFrame, "-background"), "grey");
    EXPECT_EQ(cget(shell->widgets().zephrin_SettingsLabelFrame, "-text"), "SETTINGS");
    EXPECT_EQ(cget(shell->widgets().zeprhin_ActionsLabelFrame, "-text"), "ACTIONS");
    // The settings frame is a ttk labelframe, which is why the TLabelframe style lookups below
    // decide its label colour, font and background.
    EXPECT_EQ(tk::callText({"winfo", "class", shell->widgets().zephrin_SettingsLabelFrame}), "TLabelframe");
    // The style reaches every labelled frame, the panel's too.
    EXPECT_EQ(tk::callText({"ttk::style", "lookup", "TLabelframe.Label", "-foreground"}), "steelblue");
    EXPECT_EQ(tk::callText({"ttk::style", "lookup", "TLabelframe.Label", "-font"}), "Calibri 11");
    EXPECT_EQ(tk::callText({"ttk::style", "lookup", "TLabelframe", "-background"}), "white");
    // An empty -style leaves the panel's frame on its class's default style, so it takes the same
    // TLabelframe look rather than a style of its own.
    EXPECT_EQ(cget(panel().interfaceSelectionFrame, "-style"), "");

    struct Button {
        std::string path, text, background, state;
    };
    for (const Button& b :
         std::vector<Button>{{shell->widgets().zephrin_BtnOpts, "GENERAL\nSETTINGS", "steelblue", "normal"},
                             {shell->widgets().zephrin_BtnSeqs, "SEQUENCE\nSETTINGS", "steelblue", "normal"},
                             {shell->widgets().zephrin_BtnUpl, "UPLOAD\nTO QXR-LX", "grey", "disabled"},
                             {shell->widgets().zephrin_BtnDnwl, "DOWNLOAD\nFROM QXR-LX", "grey", "disabled"}}) {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(cget(b.path, "-text"), b.text);
        EXPECT_EQ(cget(b.path, "-background"), b.background);
        EXPECT_EQ(cget(b.path, "-state"), b.state);
        EXPECT_EQ(cget(b.path, "-foreground"), "white");
        EXPECT_EQ(cget(b.path, "-font"), "Calibri 12");
        // For a text button Tk counts width and height in characters and lines: 22 characters
        // wide, and two lines high for the two-line captions.
        EXPECT_EQ(cget(b.path, "-width"), "22");
        EXPECT_EQ(cget(b.path, "-height"), "2");
    }
    // The disabled transfer buttons keep white text on their grey background instead of Tk's
    // default greyed-out text.
    EXPECT_EQ(cget(shell->widgets().zephrin_BtnUpl, "-disabledforeground"), "white");
    EXPECT_EQ(cget(shell->widgets().zephrin_BtnDnwl, "-disabledforeground"), "white");

    // A disabled Tk button runs no command on a click, so the fixture's upload and download
    // counters must both stay at zero.
    tktest::click(shell->widgets().zephrin_BtnUpl);
    tktest::click(shell->widgets().zephrin_BtnDnwl);
    EXPECT_EQ(uploads + downloads, 0);
    EXPECT_TRUE(shell->connectedSystem().empty());
    // With nothing connected the panel must read exactly kNoController: model "None Connected",
    // serial and version "0", and no red alarm.
    EXPECT_EQ(controllerPanel(), kNoController);
}

TEST_F(MainWindow, FitsA1366By768ScreenAndLooksAsLaidOut) {
    // Placing the window at the top-left corner and waiting until it is viewable lets Tk settle
    // the real size before width and height are read.
    tk::call({"wm", "geometry", ".", "+0+0"});
    ASSERT_TRUE(tktest::waitUntil([] { return tk::callText({"winfo", "viewable", "."}) == "1"; }));
    tktest::update();
    // Room is left for a window manager's frame and title bar.
    EXPECT_LE(tk::callInt({"winfo", "width", "."}), 1366 - 10);
    EXPECT_LE(tk::callInt({"winfo", "height", "."}), 768 - 40);
    const auto file = std::filesystem::temp_directory_path() / "zephrin-main-window.png";
    // The screenshot is kept in the temp folder to look at; the existence check only proves it was
    // written.
    tktest::screenshot(file.string());
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(MainWindow, ClosePopupClosesTheOpenPopupAndOtherwiseDoesNothing) {
    // Called before any pop-up exists, closePopup must neither throw nor leave a background error.
    shell->closePopup();  // before any pop-up
    // Moving the main window to a known spot lets the pop-up's position be checked against it
    // below.
    tk::call({"wm", "geometry", ".", "+35+47"});
    tktest::update();
    tktest::click(shell->widgets().zephrin_BtnSeqs);
    ASSERT_TRUE(shell->openPopup());
    const std::string w = shell->openPopup()->path();
    tktest::update();
    EXPECT_EQ(tk::callText({"wm", "title", w}), "Zephrin LX V1.2.1");
    EXPECT_EQ(tk::callText({"wm", "resizable", w}), "0 0");
    EXPECT_EQ(cget(w, "-background"), "white");
    // The pop-up holds the grab, which is why the click on the main window's GENERAL SETTINGS
    // button further down opens nothing.
    EXPECT_EQ(tk::callText({"grab", "current"}), w);
    const std::string geometry = tk::callText({"wm", "geometry", w});
    // The pop-up is expected 20 pixels right of and below the main window's reported corner: a
    // main window reported at 35,47 gives "+55+67".
    const std::string at = "+" + std::to_string(tk::callInt({"winfo", "x", "."}) + 20) + "+" +
                           std::to_string(tk::callInt({"winfo", "y", "."}) + 20);
    // A geometry string reads "WxH+X+Y"; cutting it at the first '+' drops the size and compares
    // only the offsets.
    EXPECT_EQ(geometry.substr(geometry.find('+')), at);

    // The main window's buttons take no click meanwhile.
    tktest::click(shell->widgets().zephrin_BtnOpts);
    // The same path shows that the blocked click neither replaced nor reopened the pop-up.
    EXPECT_EQ(shell->openPopup()->path(), w);

    // The window manager's close button.
    tk::call({"eval", tk::callText({"wm", "protocol", w, "WM_DELETE_WINDOW"})});
    // Processing pending events lets the destroy and the grab release finish before they are
    // checked.
    tktest::update();
    EXPECT_FALSE(tk::windowExists(w));
    EXPECT_EQ(tk::callText({"grab", "current"}), "");
    shell->closePopup();
    // Two further closes after the window is gone must stay no-ops.
    shell->closePopup();
}

TEST_F(MainWindow, TheSettingsPopupOpensBehindTheMaskedPasscodeLock) {
    using tktest::DialogCall;
    // Dialogs are compared as whole records, so kind, title and text must all match exactly.
    const DialogCall prompt{Kind::AskInteger, "Passcode Lock", "Enter the controller passcode:", true};
    const DialogCall refused{Kind::Error, "Passcode Lock", "Incorrect passcode."};

    // Enable Off (or any value but On): no question.
    for (const values::Value& off : {values::Value{0LL}, values::Value{2LL}, values::Value{std::string("1")}}) {
        // Only the integer 1 counts as On: 0, 2 and the string "1", a different kind of Value, all
        // open the pop-up without a prompt.
        setSetting(optsdict_GuestPwEnDict, off);
        tktest::click(shell->widgets().zephrin_BtnOpts);
        EXPECT_TRUE(tktest::dialogs().calls().empty());
        ASSERT_TRUE(shell->openPopup());
        shell->closePopup();
    }

    setSetting(optsdict_GuestPwEnDict, 1LL);
    setSetting(optsdict_GuestPwSetDict, 4321LL);
    struct Case {
        std::optional<long long> answer;
        bool opens;
    };
    // The right code opens the pop-up; a wrong code, a cancelled prompt (no answer) and 0 are each
    // refused.
    for (const Case& c : std::vector<Case>{{4321, true}, {1234, false}, {std::nullopt, false}, {0, false}}) {
        // A cancelled prompt shows as -1 in the trace.
        SCOPED_TRACE(c.answer.value_or(-1));
        tktest::dialogs().clear();
        // Closing first makes each case start with no pop-up open, whatever the case before it
        // did.
        shell->closePopup();
        tktest::dialogs().answerInteger(c.answer);
        tktest::click(shell->widgets().zephrin_BtnOpts);
        // The prompt comes every time; the refusal box follows it only when the pop-up stays shut.
        std::vector<DialogCall> want{prompt};
        if (!c.opens) want.push_back(refused);
        EXPECT_EQ(tktest::dialogs().calls(), want);
        EXPECT_EQ(shell->openPopup() != nullptr, c.opens);
        shell->closePopup();
    }

    // The lock is the tool's own: the connected controller's passcode does not open it.
    sim.setPasscode(1111, 1);
    chooseEthernet();
    connectEthernet();
    tktest::dialogs().clear();
    shell->closePopup();
    // 1111 is the controller's code, not the stored 4321, so the tool must refuse it.
    tktest::dialogs().answerInteger(1111);
    tktest::click(shell->widgets().zephrin_BtnOpts);
    EXPECT_FALSE(shell->openPopup());
    EXPECT_EQ(tktest::dialogs().calls().back(), refused);
}

TEST_F(MainWindow, OpeningTheSettingsSavesTheProgramOnDisplayAndNamesARefusedParameter) {
    // Programs are numbered from 1, so program 3 is element 2; the field's record index picks the
    // slot in its values.
    const auto stored = [](int number, const guiElementDictPtr& rec) {
        return progs_Programs.at(static_cast<std::size_t>(number - 1))
            .valuesArray.at(static_cast<std::size_t>(*rec->index));
    };
    // showProgram also asserts that program 3 is the one on screen.
    showProgram(3);
    const values::Value speed = stored(3, progsdict_SpeedTargDict);
    // A copy of program 1 proves later that the save touched only the program on display.
    const std::vector<values::Value> one = progs_Programs[0].valuesArray;
    // Two fields changed while neither has the focus: an emptied number field, which is
    // refused and keeps what program 3 stored, and the number of screws, which is saved.
    tktest::focus(shell->widgets().zephrin_BtnOpts);
    // Setting the variables directly, with the focus on the button, runs no per-field validation,
    // so only the save made by opening the settings can store or refuse them.
    field(progsdict_SpeedTargDict).updateVar->set("");
    field(progsdict_NrScrewsDict).updateVar->set("7");
    pauses.clear();
    tktest::click(shell->widgets().zephrin_BtnOpts);
    const tktest::DialogCall refused{Kind::Error, "Error",
                                     "Invalid value for \" " + *progsdict_SpeedTargDict->labelTxt + "\", program: 3"};
    EXPECT_EQ(tktest::dialogs().calls(), std::vector<tktest::DialogCall>{refused});
    EXPECT_TRUE(shell->openPopup());  // opens all the same
    // Exactly one save pause is expected, so the save ran once.
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{app::zephrin_SaveSleep});
    EXPECT_EQ(stored(3, progsdict_SpeedTargDict), speed);
    // The number of screws is stored as the integer 7, not as the text typed.
    EXPECT_EQ(stored(3, progsdict_NrScrewsDict), values::Value(7LL));
    EXPECT_EQ(progs_Programs[0].valuesArray, one);  // nothing goes to another program

    // The sequences pop-up saves nothing and asks for nothing.
    shell->closePopup();
    // The lock is on here, yet the sequences button must still ask for no passcode.
    setSetting(optsdict_GuestPwEnDict, 1LL);
    field(progsdict_NrScrewsDict).updateVar->set("9");
    const std::vector<values::Value> three = progs_Programs[2].valuesArray;
    tktest::dialogs().clear();
    tktest::click(shell->widgets().zephrin_BtnSeqs);
    EXPECT_TRUE(shell->openPopup());
    EXPECT_TRUE(tktest::dialogs().calls().empty());
    EXPECT_EQ(progs_Programs[2].valuesArray, three);
    // The unsaved 9 stays in the field, because opening the sequences pop-up neither saves nor
    // reloads the program.
    EXPECT_EQ(shown(progsdict_NrScrewsDict), "9");
}

using tktest::ImageCopy;

app::ShellOptions readingFrom(const ImageCopy& images) {
    // Only the image folder and the pause are set; every other option keeps its default.
    app::ShellOptions options;
    options.imageFolder = images.folder();
    // The pause is discarded so start-up does not sleep through its waits.
    options.pause = [](std::chrono::milliseconds) {};
    return options;
}

TEST(StartUp, WithoutItsLogoTheProgramEndsBeforeTheMainLoop) {
    // The copied folder leaves out the files named, so the logo is missing here.
    const ImageCopy images({"QRotan.png"});
    EXPECT_THROW(app::Shell shell(readingFrom(images)), tk::Error);
    // Failing start-up must leave no child window under the root.
    EXPECT_EQ(tk::callText({"winfo", "children", "."}), "");
}

// The window icon is an image like the others: without it start-up ends as well, before any
// window is left behind. (Tk reads the PNG beside "favicon.ico".)
TEST(StartUp, WithoutItsIconTheProgramEndsBeforeTheMainLoop) {
    // The first case keeps favicon.ico yet still fails, which shows the PNG is the file actually
    // read.
    for (const std::set<std::string>& missing :
         {std::set<std::string>{"favicon.png"}, std::set<std::string>{"favicon.ico", "favicon.png"}}) {
        std::string names;
        for (const std::string& name : missing) names += name + " ";
        SCOPED_TRACE("without " + names);
        std::string what;
        {
            const ImageCopy images(missing);
            try {
                // If the constructor does not throw, `what` stays empty and the check on "favicon"
                // fails.
                app::Shell shell(readingFrom(images));
            } catch (const tk::Error& e) {
                what = e.what();
            }
        }
        EXPECT_NE(what.find("favicon"), std::string::npos) << what;
        EXPECT_EQ(tk::callText({"winfo", "children", "."}), "");
    }
}

// The files of the photo images that window and the widgets inside it show.
std::set<std::string> shownImageFiles(const std::string& window) {
    std::set<std::string> files;
    // A stack walk over the widget tree: each widget is checked, then its children are pushed.
    std::vector<std::string> todo{window};
    while (!todo.empty()) {
        const std::string w = todo.back();
        todo.pop_back();
        std::string image;
        try {
            // cget fails on widgets with no -image option.
            image = tk::callText({w, "cget", "-image"});
        } catch (const tk::Error&) {
            // A widget without images.
        }
        // The image name is turned into the file it was read from.
        if (!image.empty()) files.insert(tk::callText({image, "cget", "-file"}));
        for (const tk::Obj& child : tk::call({"winfo", "children", w}).elements()) todo.push_back(child.text());
    }
    return files;
}

// Every image of the main window, its pop-ups and their fields, and the icon, comes from the
// shell's folder: none from the one the program was found in.
TEST(StartUp, EveryImageComesFromTheShellsFolder) {
    // A plain TEST has no fixture, so the stored configuration is reset here.
    apptest::freshConfiguration();
    const ImageCopy images;
    app::Shell shell(readingFrom(images));
    tktest::update();
    std::set<std::string> files = shownImageFiles(".");
    // The pop-ups are opened by calling the shell directly, not by clicks.
    shell.zephrin_OpenOptsPopup();
    ASSERT_TRUE(shell.settingsEditor());
    files.merge(shownImageFiles(shell.openPopup()->path()));
    shell.zephrin_OpenSeqsPopup();
    ASSERT_TRUE(shell.sequencesEditor());
    files.merge(shownImageFiles(shell.openPopup()->path()));
    // rfind with start position 0 is a prefix test: each file path must begin with the copy's
    // folder and a slash.
    for (const std::string& file : files) EXPECT_EQ(file.rfind(images.folder() + "/", 0), 0u) << file;
    for (const char* name :
         {"QRotan.png", "arrow_left_white_25x25.gif", "arrow_right_white_25x25.gif", "keyboardicon39x25.gif"})
        EXPECT_TRUE(files.count(images.file(name))) << name;

    std::set<std::string> loaded;
    for (const tk::Obj& image : tk::call({"image", "names"}).elements()) {
        try {
            loaded.insert(tk::callText({image.text(), "cget", "-file"}));
        } catch (const tk::Error&) {
            // Not a photo read from a file.
        }
    }
    // The icon is loaded without being shown by any widget, so it is found among all loaded images
    // rather than in the tree walk.
    EXPECT_TRUE(loaded.count(images.file("favicon.png")));
}

}  // namespace

// The main window as the program starts it: the program editor in the right column.
using MainWindowWithEditor = apptest::ShellTest;

TEST_F(MainWindowWithEditor, FitsTheSmallScreenAndShowsTheIdentifiedController) {
    // The pointer form of dynamic_cast yields null on a mismatch, and ASSERT_NE stops the test
    // there instead of crashing.
    auto* side = dynamic_cast<app::ProgramEditorGuiSide*>(&shell->programEditor());
    ASSERT_NE(side, nullptr);
    progs_ProgGui& ed = side->editor();
    EXPECT_EQ(ed.ScrewdriverModel->updateVar->get(), "None Connected");
    tk::call({"wm", "geometry", ".", "+0+0"});
    ASSERT_TRUE(tktest::waitUntil([] { return tk::callText({"winfo", "viewable", "."}) == "1"; }));
    tktest::update();
    // The same 1366 by 768 allowance as the main window alone, now with the editor in its right
    // column.
    EXPECT_LE(tk::callInt({"winfo", "width", "."}), 1366 - 10);
    EXPECT_LE(tk::callInt({"winfo", "height", "."}), 768 - 40);
    const auto file = std::filesystem::temp_directory_path() / "zephrin-main-window-editor.png";
    tktest::screenshot(file.string());

    // Connecting shows the controller in the editor's panel and the program on screen in the unit
    // of the Unit setting, with its labels and limits.
    setSetting(optsdict_UnnitSelDict, 1LL);
    sim.clearLog();
    chooseEthernet();
    tktest::dialogs().clear();
    connectEthernet();
    // Identification must succeed before the panel texts are compared with the connected system's
    // fields.
    ASSERT_TRUE(shell->connectedSystem().identified());
    EXPECT_EQ(ed.ScrewdriverModel->updateVar->get(), app::displayText(*shell->connectedSystem().screwdriverModel));
    EXPECT_EQ(ed.ScrewdriverSN->updateVar->get(), app::displayText(*shell->connectedSystem().screwdriverSN));
    EXPECT_NE(ed.ControllerVersion->updateVar->get(), "0");
    // Unit setting 1 is applied on connecting: limit index, labels, Torque Max ceiling and the
    // program's texts all in unit 1.
    EXPECT_EQ(progs_TorqueLimitInd, 1);
    EXPECT_EQ(labelledUnit(), 1);
    EXPECT_EQ(limitsUnit(), 1);
    EXPECT_EQ(shownProgram(), storedAsShown(1, 1));

    // Switching the link forgets the controller, in the editor's panel too.
    tktest::click(panel().radioUsbRadio);
    // Events are processed so the switch's effects reach the panel before it is read.
    tktest::update();
    EXPECT_EQ(ed.ScrewdriverModel->updateVar->get(), "None Connected");
}
