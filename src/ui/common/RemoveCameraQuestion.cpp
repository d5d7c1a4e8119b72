#include "ui/common/RemoveCameraQuestion.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace wp::ui {

QMessageBox *makeRemoveCameraQuestion(QWidget *parent, QObject *context, std::function<void(bool yes)> answered)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("RemoveCameraQuestion", "Warning"),
                                  QCoreApplication::translate("RemoveCameraQuestion",
                                                              "Are you sure want to remove this camera?"),
                                  QMessageBox::NoButton, parent);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *no = alert->addButton(QCoreApplication::translate("RemoveCameraQuestion", "No"),
                                       QMessageBox::RejectRole);
    QPushButton *yes = alert->addButton(QCoreApplication::translate("RemoveCameraQuestion", "Yes"),
                                        QMessageBox::AcceptRole);
    alert->setDefaultButton(no);
    alert->setEscapeButton(no);
    QObject::connect(alert, &QMessageBox::finished, context,
                     [alert, yes, answered = std::move(answered)] { answered(alert->clickedButton() == yes); });
    return alert;
}

} // namespace wp::ui
