/*
 * Builds the multi-file conversion dialog on top of MultiRunDialog. The base class supplies the
 * file set, the confirm-each-file check box and the run loop; this class adds a conversion-kind
 * combo and a keyword field to the base's option grid. Clicking Command1 passes RunOverSelection a
 * per-file question and a per-file converter. The shared MltTranMemory seeds the controls when the
 * dialog is built. It receives the pattern, kind and keyword back only after a run completes.
 */
#include "multifile/ui/MltTran.h"

#include "core/AppState.h"
#include "core/Prompter.h"
#include "multifile/MultiConvert.h"
#include "multifile/ui/FileSetControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kolbran {

MltTran::MltTran(AppState& state, MltTranMemory& memory, QWidget* parent)
    : MultiRunDialog(state, FileSetUse::Convert, memory.pattern, QStringLiteral(u"複数ファイル変換"),
                     QStringLiteral(u"１ﾌｧｲﾙづつ確認する(&C)"), parent),
      memory_(memory)
{
    setObjectName(QStringLiteral("MltTran"));
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->addItems(ConvertKindCaptions());
    // A stored kind that is negative or past the end of the caption list falls back to the first
    // entry.
    Combo2->setCurrentIndex(memory.kind >= 0 && memory.kind < Combo2->count() ? memory.kind : 0);
    Label4 = new QLabel(QStringLiteral(u"変換ﾀｲﾌﾟ(&H)"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setBuddy(Combo2);
    Text1 = new QLineEdit(memory.keyword, this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Label5 = new QLabel(QStringLiteral(u"変換ｷｰﾜｰﾄﾞ(&K)"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setBuddy(Text1);
    Options()->addWidget(Label4, 0, 0);
    Options()->addWidget(Combo2, 1, 0);
    Options()->addWidget(Label5, 2, 0);
    Options()->addWidget(Text1, 3, 0);

    // Command1 already exists here because the base constructor, which runs first, creates it.
    connect(Command1, &QPushButton::clicked, this, &MltTran::Command1_Click);
}

void MltTran::Command1_Click()
{
    // The kind and keyword are read once and captured by value, so every file in the run uses the
    // values from click time. Both controls are passed as extras so the run disables them.
    const int kind = Combo2->currentIndex();
    const QString keyword = Text1->text();
    const bool completed = RunOverSelection(
        {Combo2, Text1}, [kind](const QString& name) { return ConvertQuestion(name, kind); },
        [this, kind, keyword](const QString& name, const QString& path) { ConvertOne(name, path, kind, keyword); });
    // A run that is refused (already running, empty set) or cancelled leaves the remembered
    // settings unchanged.
    if (completed) {
        memory_.pattern = Sets->PatternIndex();
        memory_.kind = kind;
        memory_.keyword = keyword;
    }
}

void MltTran::ConvertOne(const QString& name, const QString& path, int kind, const QString& keyword)
{
    ConvertOptions options;
    options.kind = kind;
    options.keyword = keyword;
    const int stored = state_.settings.WrapWidth;
    // A stored wrap width outside 2..256 becomes 80; for example 0 or 300 give 80, while 72 stays
    // 72.
    options.wrapWidth = stored >= 2 && stored <= 256 ? stored : 80;
    QString reason;
    const ConvertOutcome outcome =
        ConvertFile(state_, path, options, [this](int64_t done, int64_t total) { return Step(done, total); }, &reason);
    // A refusal shows the name in corner brackets, a line break, then the reason. Utf16Kept builds
    // its own text from the name. NotText and Lossy show the reason alone. Any other outcome shows
    // nothing.
    if (outcome == ConvertOutcome::Refused)
        state_.prompter.Message(QStringLiteral(u"「") + name + QStringLiteral(u"」") + state_.settings.LineBreak + reason,
                                MsgIcon::Warning);
    else if (outcome == ConvertOutcome::Utf16Kept)
        state_.prompter.Message(Utf16KeptText(name), MsgIcon::Warning);
    else if (outcome == ConvertOutcome::NotText || outcome == ConvertOutcome::Lossy)
        state_.prompter.Message(reason, MsgIcon::Warning);
}

}  // namespace kolbran
