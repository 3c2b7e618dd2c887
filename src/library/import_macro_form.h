#pragma once
// TFormImportMacro: the "Import Macro" window: another macro file on one side, the user's own
// presentations on the other, and the import of the selected presentation or all of them.
// Created for each opening; the source file's table lives only as long as the window.

#include "library/diagnosis_logic.h"
#include "library/macro_import.h"

#include <QDialog>

class MacroTextEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TableModel;
class Workspace;

class TFormImportMacro : public QDialog
{
    Q_OBJECT
public:
    TFormImportMacro(TDataModule1& dm, Workspace& workspace, QWidget* parent = nullptr);
    ~TFormImportMacro() override;

    MacroImport& import() { return m_import; }
    QGroupBox* sourceGroup() const { return m_sourceGroup; }
    QGroupBox* destinationGroup() const { return m_destGroup; }
    QComboBox* sourceCategoryBox() const { return m_sourceCategory; }
    QCheckBox* sourceFilterBox() const { return m_sourceFilter; }
    QLineEdit* sourceFinder() const { return m_finder; }
    QTableView* sourceList() const { return m_sourceList; }
    MacroTextEdit* sourceMacro() const { return m_sourceMacro; }
    QComboBox* destinationCategoryBox() const { return m_destCategory; }
    QCheckBox* destinationFilterBox() const { return m_destFilter; }
    QTableView* destinationList() const { return m_destList; }
    MacroTextEdit* destinationMacro() const { return m_destMacro; }
    QPushButton* importAllButton() const { return m_importAll; }
    QPushButton* importSelectedButton() const { return m_importSelected; }
    QPushButton* chooseSourceButton() const { return m_choose; }
    QPushButton* closeButton() const { return m_close; }

    void BtnImportAllClick();
    void BtnImportSelectedClick();
    void BtnChooseSourceClick();

    void done(int result) override;

Q_SIGNALS:
    // Categories the imports added to the category list.
    void categoriesAdded(const QStringList& names);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void opening();
    void attachSource();
    void showSourceRow();
    void showDestinationRow();
    void sourceCategoryChanged(const QString& text);
    void sourceFilterClicked();
    void destinationCategoryChanged(const QString& text);
    void destinationFilterClicked();
    void sourceMacroEdited();
    void destinationMacroEdited();
    void afterImport();

    TDataModule1& m_dm;
    Workspace& m_ws;
    MacroImport m_import;
    DiagnosisPaneLogic m_paneLogic;
    QGroupBox* m_sourceGroup = nullptr;
    QGroupBox* m_destGroup = nullptr;
    QComboBox* m_sourceCategory = nullptr;
    QCheckBox* m_sourceFilter = nullptr;
    QLineEdit* m_finder = nullptr;
    QTableView* m_sourceList = nullptr;
    TableModel* m_sourceModel = nullptr;
    MacroTextEdit* m_sourceMacro = nullptr;
    QComboBox* m_destCategory = nullptr;
    QCheckBox* m_destFilter = nullptr;
    QLineEdit* m_destFinder = nullptr;
    QTableView* m_destList = nullptr;
    TableModel* m_destModel = nullptr;
    MacroTextEdit* m_destMacro = nullptr;
    QPushButton* m_importAll = nullptr;
    QPushButton* m_importSelected = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_close = nullptr;
    QString m_lastFile;    // the file dialog keeps the last name chosen
    bool m_opened = false; // the opening questions have been asked
    bool m_wasFiltered = false;
    bool m_showing = false; // a macro view is being filled from its table
};
