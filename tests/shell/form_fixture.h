// A started game window in a temporary working folder, with its error display recorded.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "VizoDidudu.h"

class FormTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void writeScoreFile(const std::string& bytes);
    std::string readScoreFile() const;
    // Starts the program's window as main does; null after a start-up error.
    void start();
    // Stops the window's clock, so that no tick comes between a test's steps, however slowly they
    // run; a test that needs ticks gives them itself.
    void holdClock();

    // Key events go through the application, as the platform sends them.
    void press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false,
               quint64 timestamp = 0);
    void release(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 bool autoRepeat = false, quint64 timestamp = 0);
    // Lets a held-back key release through.
    void settleReleases();
    // Errors are shown from the event loop: this lets the ones waiting reach the recorder.
    static void showQueuedErrors();

    // The frame the renderer draws for the game's state as it is now.
    QImage expectedFrame() const;
    // The title frame drawn without the renderer.
    static QImage titleFrame();
    // Paints the visible picture over, so that a test sees whether a frame was presented.
    void spoilVisibleFrame();
    bool visibleFrameSpoilt() const;

    static std::vector<QString> errors;
    std::unique_ptr<shell::TForm1> form;

private:
    static void recordError(const QString& text);
    QTemporaryDir folder_;
    std::filesystem::path previousFolder_;
};
