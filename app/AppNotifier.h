// The application's side of the desktop notifier: the SDK-thread preparation of a ringing call
// and the GUI settings it reads; threads as the port names them.
#pragma once

#include "tool/notification/INotifierPort.h"

class App;

class AppNotifierPort : public INotifierPort {
public:
    explicit AppNotifierPort(App *app) : m_app(app) {}

    std::optional<IncomingCall> prepareIncomingCall(const std::shared_ptr<tavrel::Call> &call) override;
    void postToGui(std::function<void()> step) override;
    bool privacyMode() const override;
    bool dndEnabled() const override;
    MessageRule messageRule(const std::shared_ptr<tavrel::ChatMessage> &message) override;
    bool displayNotificationContent() override;
    QString invitationText(const std::shared_ptr<tavrel::Content> &content) override;
    void playMessageSound() override;
    QString senderName(const std::shared_ptr<tavrel::ChatMessage> &message) override;
    bool chatOnScreen(const std::shared_ptr<tavrel::ChatRoom> &room) override;
    Conversation conversation(const std::shared_ptr<tavrel::ChatRoom> &room) override;

private:
    App *m_app;
};
