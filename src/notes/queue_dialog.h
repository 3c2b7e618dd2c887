#pragma once
// TQueDlg: asks what becomes of the print queue when it is switched off or left at exit: print
// it, put it on the floppy, keep it, or clear it (after a confirmation). Preset to keeping it.

#include "notes/print_queue_rules.h"

#include <QDialog>

class QButtonGroup;

class TQueDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TQueDlg(QWidget* parent = nullptr);

    // The choice after the dialog closed; Keep unless OK confirmed another one.
    QueueDisposal choice() const { return m_choice; }
    void select(QueueDisposal choice);
    QueueDisposal selected() const;

    // Opens the dialog modally and returns the choice.
    static QueueDisposal ask(QWidget* parent);

private:
    void OKBtnClick();

    QButtonGroup* m_group = nullptr;
    QueueDisposal m_choice = QueueDisposal::Keep;
};
