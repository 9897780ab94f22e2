#include "form1.h"

#include "application.h"
#include "command_worker.h"
#include "counted.h"
#include "file_identity.h"
#include "folder_separators.h"
#include "form1_description.h"
#include "message_text.h"
#include "rla_loader.h"

namespace tessary {

using namespace widgets;

TForm1* Form1 = nullptr;

TForm1::TForm1() : TForm("TForm1") {
    Publish("Exit1Click", [this](TComponent* sender) { Exit1Click(sender); });
    Publish("Button3Click", [this](TComponent* sender) { Button3Click(sender); });
    Publish("Button4Click", [this](TComponent* sender) { Button4Click(sender); });
    LoadDescription(kForm1Description);
    Edit1 = Field<TEdit>("Edit1");
    Button3 = Field<TButton>("Button3");
    OpenDialog1 = Field<TOpenDialog>("OpenDialog1");
    ProgressBar1 = Field<TProgressBar>("ProgressBar1");
    Label1 = Field<TLabel>("Label1");
    GroupBox1 = Field<TGroupBox>("GroupBox1");
    Memo1 = Field<TMemo>("Memo1");
    ProgressBar2 = Field<TProgressBar>("ProgressBar2");
    Label2 = Field<TLabel>("Label2");
    SaveDialog1 = Field<TSaveDialog>("SaveDialog1");
    Button4 = Field<TButton>("Button4");
    GroupBox2 = Field<TGroupBox>("GroupBox2");
    Edit2 = Field<TEdit>("Edit2");
    CheckBox1 = Field<TCheckBox>("CheckBox1");
    OnDropFile = [this](const std::string& fileName) { LoadFile(fileName); };
    savedFilter_ = SaveDialog1->Settings().Filter;
    savedExtension_ = SaveDialog1->Settings().DefaultExt;
}

void TForm1::Exit1Click(TComponent*) { Close(); }

// The load command. The window turns unsupported as soon as the file is read, so a file that
// fails the format test or whose decoding fails cannot be saved; a load that fails earlier
// leaves the window, and any image it could save, as they were.
void TForm1::Button3Click(TComponent*) {
    if (!OpenDialog1->Execute()) return;
    LoadChosenFile();
}

void TForm1::LoadFile(const std::string& fileName) {
    OpenDialog1->SetFileName(fileName);
    LoadChosenFile();
}

// Once the file is read the window cannot save until it is decoded; meanwhile the field says
// what is going on, not a verdict. A file the format test refuses is "not supported"; one whose
// decoding fails keeps its name in the field, beside the error box that says why.
void TForm1::LoadChosenFile() {
    const std::string fileName = OpenDialog1->FileName();
    bool read = false, decoded = false;
    LoadOutcome outcome = LoadOutcome::Unsupported;
    const auto afterRead = [&] {
        read = true;
        ShowLoading(fileName);
    };
    const auto afterDecode = [&] {
        decoded = true;
        ShowLoaded(fileName);
    };
    RenderSource source;
    try {
        RunCommandWork([&] { outcome = LoadRlaFile(converter_, fileName, LoadSteps{afterRead, afterDecode}, {}, &source); });
    } catch (Exception& error) {
        if (read && !decoded) Edit1->SetText(fileName);
        if (error.Path.empty()) error.Path = fileName;
        throw;
    }
    if (outcome == LoadOutcome::Unsupported) return ShowUnsupported();
    loadedSource_ = source;
    // What the command line warns of, such as a file with no object IDs giving one layer, and
    // which ID channel the layers come from where the file offered a choice.
    std::vector<std::string> notes = converter_.State.Warnings;
    if (const auto* rla = std::get_if<RlaSource>(&source); rla && !rla->IdChoice.empty())
        notes.push_back("the layers come from 3ds Max's " + rla->IdChoice);
    ShowNotes(fileName, notes);
}

void TForm1::ShowNotes(const std::string& fileName, const std::vector<std::string>& notes) {
    if (notes.empty()) return;
    std::string text = "'" + fileName + "'";
    for (const std::string& note : notes) text.append("\n").append(SentenceCase(note)).append(".");
    Application->ShowInformation(text);
}

// The check box makes object 0's layer the picture; a render without one has nothing for it to do.
std::optional<std::string> TForm1::OptionWithoutEffect() const {
    if (!CheckBox1->Checked()) return std::nullopt;
    std::string option = CheckBox1->Caption();
    option.insert(option.begin(), '\'');
    option += "' changes nothing here: ";
    if (std::holds_alternative<CryptomatteSummary>(loadedSource_)) return option + "a Cryptomatte image has no background object";
    if (!converter_.State.HasObjectZero) return option + "the render has no object 0";
    return std::nullopt;
}

// The save command; it leaves the window loaded whatever happens, so the image can be saved again.
// The dialog offers the render's own name with .psd. Saving over the render itself would destroy
// it, so that is refused as a file that cannot be written. An image whose full-canvas layers would
// pass a PSD file's 2 GB is saved in the compact form, one past a PSD's canvas or 2 GB even so in
// the large document format, whose name the dialog offers; a box says so. Bars left standing by a
// failed save would read as a finished one, so they go back to 0 as after a save that succeeds.
void TForm1::Button4Click(TComponent*) {
    const DocumentChoice choice = ChooseDocument(converter_.State, writer_, compactWriter_, {});
    const bool large = choice.Format == DocumentFormat::Psb;
    SaveDialog1->SetFilter(large ? "Large Document Files.|*.PSB" : savedFilter_);
    SaveDialog1->SetDefaultExt(large ? "psb" : savedExtension_);
    SaveDialog1->SetInitialDir(OpenDialog1->FileName());
    SaveDialog1->SetFileName(NameWithExtension(loadedFile_, ExtensionOf(choice.Format)));
    if (!SaveDialog1->Execute()) return;
    const std::string path = SaveDialog1->FileName();
    if (AreSameFile(loadedFile_, path)) {
        EInOutError refusal(kAccessDenied, FileAction::Create, path, 0);
        refusal.Reason = "it is the render being converted, which saving over would destroy";
        throw refusal;
    }
    CheckNameFits(choice, path);
    try {
        RunCommandWork([&] {
            if (choice.Compact)
                compactWriter_.WritePsd(path);
            else
                writer_.WritePsd(path);
        });
    } catch (...) {
        ProgressBar1->SetPosition(0);
        ProgressBar2->SetPosition(0);
        throw;
    }
    // The bars are back at 0 after any save: the field says that this one was written.
    Edit1->SetText("Saved '" + path.substr(FolderPartOf(path).size()) + "': " + LayerCount() + ".");
    std::vector<std::string> notes = choice.Notes();
    if (const std::optional<std::string> note = OptionWithoutEffect()) notes.push_back(*note);
    ShowNotes(path, notes);
}

std::string TForm1::LayerCount() const {
    return Counted(static_cast<std::size_t>(converter_.State.LayerCount()), "layer", "layers");
}

void TForm1::ShowLoading(const std::string& fileName) {
    Button4->SetEnabled(false);
    Edit1->SetEnabled(false);
    Edit1->SetText("Loading '" + fileName.substr(FolderPartOf(fileName).size()) + "'\u2026");
}

void TForm1::ShowUnsupported() {
    Button4->SetEnabled(false);
    Edit1->SetEnabled(false);
    Edit1->SetText("File Type Not Supported");
}

void TForm1::ShowLoaded(const std::string& fileName) {
    loadedFile_ = fileName;
    Button4->SetEnabled(true);
    Edit1->SetEnabled(true);
    Edit1->SetText("Loaded '" + fileName.substr(FolderPartOf(fileName).size()) + "': " + LayerCount() + ".");
}

void TForm1::ShowStepProgress(int position) { ProgressBar1->SetPosition(position); }

void TForm1::ShowSaveProgress(int position) { ProgressBar2->SetPosition(position); }

bool TForm1::ForceBackground() const { return CheckBox1->Checked(); }

}  // namespace tessary
