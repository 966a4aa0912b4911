#include "gui/palette.h"
#include "sequences/view/seqs_gui.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"
#include "values/parse.h"

#include <thread>

namespace {

void configureElement(const std::string& path, std::initializer_list<tk::Word> options) {
    if (path.empty()) return;
    std::vector<tk::Word> words{path, "configure"};
    words.insert(words.end(), options.begin(), options.end());
    tk::call(words);
}

}  // namespace

seqs_SeqsElementGui::seqs_SeqsElementGui(std::string parentFrame, long long rowPos, long long colPos,
                                         const guiElementDict& prgDict, const guiElementDict& trDict,
                                         const guiElementDict& timeDict, std::optional<std::string> toplevelWdg,
                                         std::string_view imageFolder)
    : topLevel(std::move(toplevelWdg)) {
    tk::MainThread::assertMainThread();
    frame = tk::childPath(parentFrame, tk::uniqueName("step"));
    tk::call({"frame", frame, "-background", gui::tarvioCommonBg});

    prgWdg = std::make_unique<wgui_GuiElement>(frame, 0, 0, prgDict, topLevel, imageFolder);
    if (prgWdg->withKeyboard) tk::call({"grid", prgWdg->btnKeyboard, "-sticky", "w"});
    trWdg = std::make_unique<wgui_GuiElement>(frame, 1, 0, trDict, topLevel, imageFolder);
    timeWdg = std::make_unique<wgui_GuiElement>(frame, 1, 2, timeDict, topLevel, imageFolder);

    // The arrows step through the selector's own command, so the time field follows the mode
    // only when the mode really moves (first button released over the arrow, or the keyboard).
    decCmd_ = tk::Command([this] { stepMode(gui::Arrow::Dec); }, "seqStepDec");
    incCmd_ = tk::Command([this] { stepMode(gui::Arrow::Inc); }, "seqStepInc");
    configureElement(trWdg->btnDec, {"-command", decCmd_.callback()});
    configureElement(trWdg->btnInc, {"-command", incCmd_.callback()});

    tk::call({"grid", frame, "-row", rowPos, "-column", colPos});
}

seqs_SeqsElementGui::~seqs_SeqsElementGui() {
    try {
        const tk::Interp* in = tk::Interp::currentOrNull();
        if (in == nullptr || in->ownerThread() != std::this_thread::get_id()) return;
        for (const std::string* b : {&trWdg->btnDec, &trWdg->btnInc}) {
            if (!b->empty() && tk::windowExists(*b)) tk::call({*b, "configure", "-command", ""});
        }
    } catch (...) {
        // Dying quietly: at worst an arrow keeps a command that no longer exists.
    }
}

void seqs_SeqsElementGui::setTimeState(const char* state) {
    configureElement(timeWdg->widget, {"-state", state});
    if (timeWdg->withKeyboard) configureElement(timeWdg->btnKeyboard, {"-state", state});
}

void seqs_SeqsElementGui::check_Mode() {
    const std::string mode = trWdg->updateVar->get();
    const bool locked = mode == "Ok" || mode == "Auto";
    configureElement(timeWdg->widget, {"-state", locked ? "disabled" : "normal"});
    if (timeWdg->withKeyboard) {
        configureElement(timeWdg->btnKeyboard,
                         {"-state", locked ? "disabled" : "normal", "-relief", locked ? "solid" : "raised"});
    }
}

void seqs_SeqsElementGui::btnDec_mangeTimeWdg() {
    if (enable && trWdg->updateVar->get() == "Ok") setTimeState("normal");
}

void seqs_SeqsElementGui::btnInc_mangeTimeWdg() {
    if (enable && trWdg->updateVar->get() == "Time") setTimeState("disabled");
}

void seqs_SeqsElementGui::stepMode(gui::Arrow arrow) {
    tk::MainThread::assertMainThread();
    const std::string before = trWdg->updateVar->get();
    if (seqs_ModeFromText(before)) {
        if (arrow == gui::Arrow::Dec) {
            btnDec_mangeTimeWdg();
            trWdg->btnDecCb();
        } else {
            btnInc_mangeTimeWdg();
            trWdg->btnIncCb();
        }
        return;
    }
    // A mode the option list has no text for (from the controller) stands past the end of the
    // list, or before its start when negative: the arrow towards the list enters it, the other
    // one does nothing, as at the ends of the list.
    const auto stored = values::parseInt(before);
    const bool beforeStart = stored && *stored < 0;
    const auto& opts = seqs_TransitionOptions();
    std::optional<std::string> next;
    if (arrow == gui::Arrow::Dec && !beforeStart) next = opts.back();
    if (arrow == gui::Arrow::Inc && beforeStart) next = opts.front();
    if (next) {
        trWdg->updateVar->set(*next);
        if (enable) setTimeState(*next == "Time" ? "normal" : "disabled");
    }
    tk::call({"focus", arrow == gui::Arrow::Dec ? trWdg->btnDec : trWdg->btnInc});
}
