#pragma once
// The container every root view sits in: it gives its content the chosen language's locale and builds the
// content anew after each interface-language change, so that every text is looked up again.

#include <functional>

#include <QLocale>
#include <QPointer>
#include <QWidget>

namespace norlo {

class AppSettings;

class LanguageRoot : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    LanguageRoot(AppSettings& settings, Factory factory, QWidget* parent = nullptr);

    // The current content (a new object after each language change).
    QWidget* content() const { return content_; }
    // The locale of the chosen language, else the system's.
    QLocale chosenLocale() const;

signals:
    void rebuilt();

private:
    void rebuild();

    AppSettings& settings_;
    Factory factory_;
    QPointer<QWidget> content_;
};

} // namespace norlo
