/*
 * Shows menus, message boxes and file or folder pickers as modal Qt dialogs. InstallQtDialogs
 * registers one presenter for each kind and has to run before requests can reach them. A presenter
 * moves to the application's thread through OnGuiThread, runs the dialog there and turns the
 * outcome into a command id, an ID constant or a path. Building menus and message boxes is
 * separate from running them, so the Build functions return objects not yet shown.
 */
#include "platform/qt/dialogs_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

#include <vector>

#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/pickers.h"

namespace win {
namespace {

// The length is passed explicitly, so the text does not end at an embedded null character.
QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void AddItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.separator()) {
            menu->addSeparator();
            continue;
        }
        if (item.popup()) {
            // The submenu belongs to its parent menu, so deleting the outermost menu frees the
            // whole tree.
            QMenu* sub = menu->addMenu(Utf8(item.text));
            sub->setEnabled(item.enabled());
            AddItems(sub, item.submenu);
            continue;
        }
        QAction* action = menu->addAction(Utf8(item.text));
        // The command id travels in the action's data, where PresentMenu reads it back once an
        // item is chosen.
        action->setData(item.id);
        action->setEnabled(item.enabled());
        // Only checked items are made checkable, so the others show no empty check mark. Qt may
        // toggle a chosen item, but that is lost with the menu, which is built anew for each
        // request.
        action->setCheckable(item.checked());
        action->setChecked(item.checked());
    }
}

// Dialogs belong to the application's thread; a call from another thread waits there.
template <typename Result, typename Show>
Result OnGuiThread(Show show) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to one's own thread would deadlock, so there show runs directly.
    if (!app || QThread::currentThread() == app->thread()) return show();
    Result result{};
    QMetaObject::invokeMethod(
        app, [&] { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
}

UINT PresentMenu(const MenuRequest& request) {
    return OnGuiThread<UINT>([&] {
        std::unique_ptr<QMenu> menu = BuildQtMenu(request.menu);
        QAction* chosen = menu->exec(QPoint(request.x, request.y));
        // A dismissed menu gives a null action and returns 0, so an item with id 0 could not be
        // told from no choice.
        return chosen ? chosen->data().toUInt() : 0u;
    });
}

int Answer(QMessageBox::StandardButton button, UINT style) {
    switch (button) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        default:
            // Closed without a button: what Escape means for the box.
            return (style & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    }
}

int PresentMessageBox(const MessageBoxRequest& request) {
    return OnGuiThread<int>([&] {
        std::unique_ptr<QMessageBox> box = BuildQtMessageBox(request);
        box->exec();
        // With no clicked button, standardButton gives NoButton, which lands in Answer's default
        // case: IDOK for an MB_OK box, IDCANCEL for the rest.
        return Answer(box->standardButton(box->clickedButton()), request.style);
    });
}

std::string PresentPicker(const PickerRequest& request) {
    return OnGuiThread<std::string>([&] {
        const QString chosen =
            request.kind == PickerKind::Folder
                ? QFileDialog::getExistingDirectory(nullptr, QString(), Utf8(request.initialDir))
                : QFileDialog::getOpenFileName(nullptr, QString(), Utf8(request.initialDir),
                                               QtFileFilter(request.filterLabel, request.patterns));
        // A cancelled picker gives a null QString, which becomes an empty string.
        return chosen.toStdString();
    });
}

}  // namespace

std::unique_ptr<QMenu> BuildQtMenu(HMENU menu) {
    auto built = std::make_unique<QMenu>();
    AddItems(built.get(), ReadMenu(menu));
    return built;
}

std::unique_ptr<QMessageBox> BuildQtMessageBox(const MessageBoxRequest& request) {
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(Utf8(request.caption));
    box->setText(Utf8(request.text));
    // These bits hold the icon, apart from the button type in the low ones. MB_ICONWARNING with
    // MB_OKCANCEL is 0x31: 0x30 picks the icon here, and 1 picks the buttons below.
    switch (request.style & 0xF0) {
        case MB_ICONERROR:
            box->setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box->setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box->setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box->setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    // Each button offered here needs its case in Answer, or choosing it would count as closing the
    // box.
    switch (request.style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MB_YESNOCANCEL:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        default:
            box->setStandardButtons(QMessageBox::Ok);
            break;
    }
    return box;
}

// Qt wants patterns separated by spaces inside parentheses: label "Audio" with "*.mp3;*.flac"
// becomes "Audio (*.mp3 *.flac)".
QString QtFileFilter(const std::string& label, const std::string& patterns) {
    QString spaced = Utf8(patterns);
    spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
    return Utf8(label) + QStringLiteral(" (") + spaced + QLatin1Char(')');
}

void InstallQtDialogs() {
    SetMenuPresenter(PresentMenu);
    SetMessageBoxPresenter(PresentMessageBox);
    SetPickerPresenter(PresentPicker);
}

}  // namespace win
