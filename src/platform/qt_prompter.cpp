/*
 * QtPrompter shows each question as a Qt dialog, parented to the active window or else the active
 * modal widget. message maps Buttons to standard buttons and turns the result of exec, including a
 * close-box dismissal, back into an Answer. Both file dialogs go through runFileDialog, which
 * builds a QFileDialog from a FileDialogRequest. It adds default suffixes per filter entry, a
 * wildcard proxy when the proposed name holds * or ?, and an optional read-only preview pane. The
 * wildcard and the preview both force Qt's own dialog instead of the native one.
 */
#include "platform/qt_prompter.h"

#include "platform/errors.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTextEdit>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Just after a dialog has closed no window is active yet; the message then belongs to the modal
// window the user is working in, or it could open under a window that stays on top and block it
// unseen.
QWidget* parentWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // This may be null, and the box then has no parent.
    return QApplication::activeModalWidget();
}

void setUp(QMessageBox& box, MessageType type, const QString& text, const QString& caption)
{
    switch (type) {
    case MessageType::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageType::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageType::Information: box.setIcon(QMessageBox::Information); break;
    case MessageType::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MessageType::Plain: box.setIcon(QMessageBox::NoIcon); break;
    }
    // An empty caption shows the application's name as the title.
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationName() : caption);
    box.setText(text);
}
} // namespace

Answer QtPrompter::messageWithAction(MessageType type, const QString& text, const QString& action)
{
    QMessageBox box(parentWindow());
    setUp(box, type, text, QString());
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* next = box.addButton(action, QMessageBox::AcceptRole);
    // OK is both the default and the escape button, so Enter, Escape and the close box all answer
    // Ok. Only a click on the action button answers Yes.
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return box.clickedButton() == next ? Answer::Yes : Answer::Ok;
}

Answer QtPrompter::message(MessageType type, Buttons buttons, const QString& text, const QString& caption)
{
    QMessageBox box(parentWindow());
    setUp(box, type, text, caption);
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel); break;
    case Buttons::NoCancel: box.setStandardButtons(QMessageBox::No | QMessageBox::Cancel); break;
    }
    // exec returns the standard button that was pressed. A close with no button pressed lands in
    // the default branch.
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Ok: return Answer::Ok;
    default:
        // The close box: Cancel where there is one, else the negative answer.
        if (buttons == Buttons::YesNoCancel || buttons == Buttons::OkCancel || buttons == Buttons::YesCancel
            || buttons == Buttons::NoCancel)
            return Answer::Cancel;
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

std::optional<QString> QtPrompter::inputBox(const QString& caption, const QString& prompt, const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), caption, prompt, QLineEdit::Normal, initial, &ok);
    // Cancel gives nullopt. An accepted empty field comes back as an empty string, not nullopt.
    if (!ok)
        return std::nullopt;
    return text;
}

namespace {
// Hides the files that do not match a wildcard typed as the proposed name ("Doe, Mary  DOB
// 01-02-50*.RT*"), until the user picks a type of the filter.
class PatternProxy : public QSortFilterProxyModel
{
public:
    explicit PatternProxy(const QString& pattern, QObject* parent) : QSortFilterProxyModel(parent)
    {
        // The wildcard must match the whole file name, ignoring case: "*.rt*" matches "a.RTF".
        m_re = QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                  QRegularExpression::CaseInsensitiveOption);
    }
    void switchOff()
    {
        m_on = false;
        // invalidateFilter reruns filterAcceptsRow, which from now on lets every row through.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (!m_on)
            return true;
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Folders always stay visible so the user can still navigate. A source model that is not a
        // QFileSystemModel filters nothing.
        if (!model || model->isDir(index))
            return true;
        return m_re.match(model->fileName(index)).hasMatch();
    }

private:
    QRegularExpression m_re;
    bool m_on = true;
};

// Files larger than this are not shown in the preview pane.
constexpr qint64 kMaxPreview = 16LL * 1024 * 1024;

std::optional<QString> runFileDialog(const FileDialogRequest& r, QFileDialog::AcceptMode mode)
{
    QFileDialog dlg(parentWindow(), r.caption, r.folder, r.filter);
    dlg.setAcceptMode(mode);
    // Opening requires an existing file; saving accepts any name.
    dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setSizeGripEnabled(true);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
    const bool wildcard = r.fileName.contains(QLatin1Char('*')) || r.fileName.contains(QLatin1Char('?'));
    // The preview pane and the pattern need the dialog's own widgets.
    if (r.preview || wildcard)
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // The split entries line up by index with filterSuffixes. With "A (*.a);;B (*.b)" and suffixes
    // {"a","b"}, choosing B sets "b". An entry that is not found, or lies past the end of the
    // list, uses defaultSuffix.
    const QStringList entries = r.filter.split(QStringLiteral(";;"));
    if (!r.selectedFilter.isEmpty())
        dlg.selectNameFilter(r.selectedFilter);
    auto suffixFor = [&](const QString& entry) {
        const qsizetype i = entries.indexOf(entry);
        return i >= 0 && i < r.filterSuffixes.size() ? r.filterSuffixes.at(i) : r.defaultSuffix;
    };
    // The starting suffix follows whichever entry is selected after selectNameFilter.
    dlg.setDefaultSuffix(r.filterSuffixes.isEmpty() ? r.defaultSuffix : suffixFor(dlg.selectedNameFilter()));
    if (!r.filterSuffixes.isEmpty())
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg,
                         [&](const QString& entry) { dlg.setDefaultSuffix(suffixFor(entry)); });
    if (wildcard) {
        auto* proxy = new PatternProxy(r.fileName, &dlg);
        dlg.setProxyModel(proxy);
        // Picking any type in the filter switches the wildcard off for good.
        QObject::connect(&dlg, &QFileDialog::filterSelected, proxy, &PatternProxy::switchOff);
    } else if (!r.fileName.isEmpty()) {
        // The proposed name fills the name field only when it holds no wildcard.
        dlg.selectFile(r.fileName);
    }
    if (r.preview) {
        auto* pane = new QTextEdit(&dlg);
        pane->setObjectName(QStringLiteral("Preview"));
        pane->setReadOnly(true);
        pane->setMinimumWidth(260);
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
            grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
        // The lambda captures `r` by reference, which holds because the dialog runs modally within
        // this function.
        QObject::connect(&dlg, &QFileDialog::currentChanged, pane, [&r, pane](const QString& path) {
            // The pane is cleared on each change. Folders and files over the size limit stay
            // blank, and a loader that raises the program's error type has its partial content
            // cleared.
            pane->clear();
            const QFileInfo info(path);
            if (!info.isFile() || info.size() > kMaxPreview)
                return;
            try {
                r.preview(path, pane->document());
            } catch (const MedrovaError&) {
                pane->clear();
            }
        });
        // The dialog is widened by 300 pixels to make room for the pane.
        dlg.resize(dlg.sizeHint().width() + 300, dlg.sizeHint().height());
    }
    // A rejected dialog, or one with no file selected, gives nullopt.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    if (r.chosenFilter)
        *r.chosenFilter = dlg.selectedNameFilter();
    return dlg.selectedFiles().constFirst();
}
} // namespace

std::optional<QString> QtPrompter::openFileName(const FileDialogRequest& r)
{
    return runFileDialog(r, QFileDialog::AcceptOpen);
}

std::optional<QString> QtPrompter::saveFileName(const FileDialogRequest& r)
{
    return runFileDialog(r, QFileDialog::AcceptSave);
}

std::optional<QString> QtPrompter::folderName(const QString& caption, const QString& initial)
{
    const QString name = QFileDialog::getExistingDirectory(parentWindow(), caption, initial);
    // getExistingDirectory returns an empty string on cancel, which becomes nullopt.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
