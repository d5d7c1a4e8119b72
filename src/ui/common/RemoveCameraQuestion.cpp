/*
 * Asks the remove-camera question in a message box that deletes itself, and keeps the asker's
 * removal until the answer comes. The box's finished signal maps the clicked button to a code for
 * alertEnded, which runs the removal only for Yes and drops it either way. A QPointer tracks the
 * box, so one that has closed reads as null.
 */
#include "ui/common/RemoveCameraQuestion.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

RemoveCameraQuestion::~RemoveCameraQuestion()
{
    delete alert_;
}

void RemoveCameraQuestion::ask(QWidget *parent, std::function<void()> remove)
{
    // A question still open is deleted first, so only the new one can answer; a closed one is
    // already null here, and deleting it does nothing.
    delete alert_;
    remove_ = std::move(remove);
    auto *alert = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("RemoveCameraQuestion", "Warning"),
                                  QCoreApplication::translate("RemoveCameraQuestion",
                                                              "Are you sure want to remove this camera?"),
                                  QMessageBox::NoButton, parent);
    alert->setObjectName(QStringLiteral("removeCameraAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *no = alert->addButton(QCoreApplication::translate("RemoveCameraQuestion", "No"),
                                       QMessageBox::RejectRole);
    QPushButton *yes = alert->addButton(QCoreApplication::translate("RemoveCameraQuestion", "Yes"),
                                        QMessageBox::AcceptRole);
    alert->setDefaultButton(no);
    alert->setEscapeButton(no);
    // Any answer but a click on Yes maps to the default code.
    connect(alert, &QMessageBox::finished, this, [this, alert, yes] {
        alertEnded(alert->clickedButton() == yes ? kAlertAlternateReturn : kAlertDefaultReturn);
    });
    alert_ = alert;
    if (parent) {
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
    } else {
        alert->setWindowModality(Qt::ApplicationModal);
        alert->show();
    }
}

QMessageBox *RemoveCameraQuestion::alert() const
{
    return alert_;
}

void RemoveCameraQuestion::alertEnded(qint64 code)
{
    // The removal is taken out before it runs, so a second answer finds nothing to run.
    const auto remove = std::move(remove_);
    remove_ = nullptr;
    if (code == kAlertAlternateReturn && remove)
        remove();
}
