// What keeps the game from waiting: boxes shown one at a time with their answers coming back as
// calls, and input that arrives while a slide runs or a box is up kept until both are over.
#include "game/cardgame.h"
#include "game/gametexts.h"

#include <utility>

void CardGame::ShowBox(GameMessage message, std::function<void(MessageAnswer)> then) {
    boxes.push_back(PendingBox{std::move(message), std::move(then)});
    PresentNextBox();
}

void CardGame::AfterBoxes(std::function<void()> step) {
    boxes.push_back(PendingBox{std::nullopt, [step = std::move(step)](MessageAnswer) { step(); }});
    PresentNextBox();
}

void CardGame::PresentNextBox() {
    while (!boxShown && !boxes.empty()) {
        if (!boxes.front().Message) {
            PendingBox step = std::move(boxes.front());
            boxes.pop_front();
            step.Then(MessageAnswer::Ok);
            continue;
        }
        boxShown = true;
        // The front end may answer before this returns, which shows the next box from within.
        frontEnd.ShowMessage(*boxes.front().Message);
        return;
    }
    if (!boxShown && boxes.empty())
        TakePendingInput();
}

void CardGame::MessageAnswered(MessageAnswer answer) {
    if (!boxShown || boxes.empty())
        return;
    PendingBox box = std::move(boxes.front());
    boxes.pop_front();
    boxShown = false;
    if (box.Then)
        box.Then(answer);
    PresentNextBox();
}

void CardGame::ShowError(const std::string& text, const std::string& title) {
    ShowBox(GameMessage{text, title, MessageIcon::Error, MessageButtons::Ok});
}

void CardGame::ShowApplicationError(const std::string& text) {
    ShowBox(ApplicationErrorMessage(text));
}

void CardGame::TakePendingInput() {
    while (!Busy() && !pendingInput.empty()) {
        const PendingInput input = pendingInput.front();
        pendingInput.pop_front();
        switch (input.What) {
        case PendingInput::Kind::Key:
            HandleKey(input.Key, input.Pressed, input.AutoRepeat);
            break;
        case PendingInput::Kind::Mouse:
            HandleMouse(input.X, input.Y);
            break;
        case PendingInput::Kind::Command:
            HandleCommand(input.Item);
            break;
        case PendingInput::Kind::Close:
            AskToClose();
            break;
        }
    }
}

void CardGame::FormMouseDown(int32_t x, int32_t y) {
    if (Busy()) {
        PendingInput input;
        input.What = PendingInput::Kind::Mouse;
        input.X = x;
        input.Y = y;
        pendingInput.push_back(input);
        return;
    }
    HandleMouse(x, y);
}

void CardGame::FormKeyDown(ArrowKey key, uint32_t pressed, bool autoRepeat) {
    if (Busy()) {
        PendingInput input;
        input.What = PendingInput::Kind::Key;
        input.Key = key;
        input.Pressed = pressed;
        input.AutoRepeat = autoRepeat;
        pendingInput.push_back(input);
        return;
    }
    HandleKey(key, pressed, autoRepeat);
}

void CardGame::Command(GameCommand command) {
    if (Busy()) {
        PendingInput input;
        input.What = PendingInput::Kind::Command;
        input.Item = command;
        pendingInput.push_back(input);
        return;
    }
    HandleCommand(command);
}

void CardGame::HandleCommand(GameCommand command) {
    switch (command) {
    case GameCommand::Scramble:
        ScrambleMenuClick();
        break;
    case GameCommand::Unscramble:
        UnscrambleMenuClick();
        break;
    case GameCommand::Exit:
        Exit1Click();
        break;
    case GameCommand::ShowThumbnail:
        ShowthumbnailMenuClick();
        break;
    case GameCommand::MusicOn:
        MusiconMenuClick();
        break;
    case GameCommand::SoundOn:
        SoundonMenuClick();
        break;
    case GameCommand::About:
        AboutMenuClick();
        break;
    }
}

bool CardGame::FormCloseQuery() {
    if (closeConfirmed)
        return true;
    // The question is up, or waits its turn.
    if (exitAsked)
        return false;
    if (Busy()) {
        exitAsked = true;
        PendingInput input;
        input.What = PendingInput::Kind::Close;
        pendingInput.push_back(input);
        return false;
    }
    askingInCloseQuery = true;
    AskToClose();
    askingInCloseQuery = false;
    return closeConfirmed;
}

void CardGame::AskToClose() {
    exitAsked = true;
    ShowBox(GameMessage{GameText::ExitQuestion, GameText::ApplicationTitle, MessageIcon::Question,
                        MessageButtons::YesNo},
            [this](MessageAnswer answer) {
                exitAsked = false;
                if (answer != MessageAnswer::Yes)
                    return;
                closeConfirmed = true;
                // Answered within FormCloseQuery, the window learns it from its return.
                if (!askingInCloseQuery)
                    frontEnd.CloseWindow();
            });
}
