#pragma once
// Shared by the window tests: a temporary settings file per test and the
// error boxes captured instead of shown.

#include "tests/support/TestLocation.h"
#include "ui/ErrorBox.h"

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>

class TestSettings {
public:
    TestSettings() : FDir(std::make_unique<QTemporaryDir>()) {}
    bool IsValid() const { return FDir->isValid(); }
    // numerka.ini in this test's own folder; the file does not exist yet.
    std::filesystem::path Path() const {
        return std::filesystem::path(FDir->path().toStdString()) / "numerka.ini";
    }
    // A settings path whose folder does not exist: every write is refused.
    std::filesystem::path Unwritable() const {
        return std::filesystem::path(FDir->path().toStdString()) / "missing" / "numerka.ini";
    }
    bool Write(const QByteArray& content) const {
        QFile file(QString::fromStdString(Path().string()));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    // The file's lines; empty when there is no file.
    QStringList Lines() const {
        QFile file(QString::fromStdString(Path().string()));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll())
            .remove(QLatin1Char('\r'))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    std::unique_ptr<QTemporaryDir> FDir;
};

// Captures every error box text while it lives.
class CapturedBoxes {
public:
    CapturedBoxes() {
        ErrorBoxHook = [this](QWidget*, const QString& text) { FTexts << text; };
    }
    ~CapturedBoxes() { ErrorBoxHook = nullptr; }
    CapturedBoxes(const CapturedBoxes&) = delete;
    CapturedBoxes& operator=(const CapturedBoxes&) = delete;
    const QStringList& Texts() const { return FTexts; }
    void Clear() { FTexts.clear(); }

private:
    QStringList FTexts;
};

// Base of the window test classes: each test gets its own settings folder
// and has the error boxes captured while it runs.
class WindowTest : public QObject {
protected:
    std::optional<TestSettings> FSettings;
    std::optional<CapturedBoxes> FBoxes;

    // From init(); false when the temporary folder could not be made.
    bool PrepareTest() {
        FSettings.emplace();
        FBoxes.emplace();
        return FSettings->IsValid();
    }
    // From cleanup(), once the windows are gone: releasing them may still
    // write the settings file and show a box.
    void FinishTest() {
        FBoxes.reset();
        FSettings.reset();
    }
};
