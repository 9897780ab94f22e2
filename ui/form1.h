#pragma once

#include "button.h"
#include "check_box.h"
#include "converter.h"
#include "edit.h"
#include "form.h"
#include "group_box.h"
#include "label.h"
#include "memo.h"
#include "open_dialog.h"
#include "progress_bar.h"
#include "save_dialog.h"
#include "compact_psd_writer.h"
#include "document_choice.h"
#include "psd_writer.h"
#include "conversion_link.h"
#include "rla_loader.h"

#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The main window. Its layout, texts and event bindings come from form1.form; the load and
// save commands are its two button handlers, and it is the conversion's window link.
class TForm1 : public widgets::TForm, public ConversionLink {
public:
    TForm1();

    widgets::TEdit* Edit1;
    widgets::TButton* Button3;
    widgets::TOpenDialog* OpenDialog1;
    widgets::TProgressBar* ProgressBar1;
    widgets::TLabel* Label1;
    widgets::TGroupBox* GroupBox1;
    widgets::TMemo* Memo1;
    widgets::TProgressBar* ProgressBar2;
    widgets::TLabel* Label2;
    widgets::TSaveDialog* SaveDialog1;
    widgets::TButton* Button4;
    widgets::TGroupBox* GroupBox2;
    widgets::TEdit* Edit2;
    widgets::TCheckBox* CheckBox1;

    void Exit1Click(widgets::TComponent* Sender);
    void Button3Click(widgets::TComponent* Sender);
    void Button4Click(widgets::TComponent* Sender);
    // The load command for a file chosen without the open dialog (dropped, or named at
    // start-up): the same states and errors, and the save dialog starts beside it.
    void LoadFile(const std::string& fileName);

    // The conversion's progress on the two bars, and its option from the check box.
    void ShowStepProgress(int position) override;
    void ShowSaveProgress(int position) override;
    bool ForceBackground() const override;

    const ConversionState& State() const { return converter_.State; }

private:
    void LoadChosenFile();
    void ShowLoading(const std::string& fileName);
    void ShowUnsupported();
    void ShowLoaded(const std::string& fileName);
    // One information box for what the user should know of `fileName`, each note a sentence.
    void ShowNotes(const std::string& fileName, const std::vector<std::string>& notes);
    std::optional<std::string> OptionWithoutEffect() const;
    std::string LayerCount() const;  // "12 layers": what a save of the loaded render holds

    Converter converter_{*this};
    PsdWriter writer_{converter_};  // its row buffers serve every save
    CompactPsdWriter compactWriter_{converter_};  // for images whose full layers a PSD cannot hold
    std::string loadedFile_;                      // the render being converted
    RenderSource loadedSource_;                   // and what it was
    std::string savedFilter_, savedExtension_;    // the save dialog's, as described, for PSD files
};

// The one main window, stored by start-up.
extern TForm1* Form1;

}  // namespace tessary
