#include "Norlo/GUI/Kit/LanguageRoot.h"

#include <QLocale>
#include <QVBoxLayout>

#include "Norlo/AppCore/Settings/AppSettings.h"

namespace norlo {

LanguageRoot::LanguageRoot(AppSettings& settings, Factory factory, QWidget* parent)
    : QWidget(parent), settings_(settings), factory_(std::move(factory)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&settings_, &AppSettings::languageGenerationChanged, this, &LanguageRoot::rebuild);
    rebuild();
}

QLocale LanguageRoot::chosenLocale() const {
    const auto& tag = settings_.language();
    return tag ? QLocale(QString::fromStdString(*tag)) : QLocale::system();
}

void LanguageRoot::rebuild() {
    // The change may come from a control inside the old content: hide it now, delete it once its own
    // signal has returned. Everything it held (edits, open sections) goes with it.
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    setLocale(chosenLocale());
    content_ = factory_ ? factory_() : nullptr;
    if (content_) {
        content_->setParent(this);
        layout()->addWidget(content_);
        content_->show();
    }
    emit rebuilt();
}

} // namespace norlo
