// The media players on the session bus that speak MPRIS, and the one velo follows:
// the one named, else the one playing; when it stops or leaves, the next that plays.
// Players are noticed as they come and go through the bus's own signal, never by
// asking again; each one's position runs on a local clock between reads.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <string>
#include <vector>

#include "hosts/desktop/position_clock.h"

class QDBusError;
class QDBusMessage;
class QDBusVariant;

class MprisPlayers : public QObject, protected QDBusContext {
    Q_OBJECT

  public:
    struct Song {
        std::string path;  // a file's path, or the player's address as it gave it
        std::string title;
        std::string artist;  // the player's artists joined with ", "
        bool operator==(const Song&) const = default;
    };
    struct Events {
        std::function<void()> songChanged;   // the followed player's song, or another player
        std::function<void()> clockChanged;  // its position, status or rate
        std::function<void()> busClosed;
    };

    // wanted: the end of a bus name ("mpv" follows org.mpris.MediaPlayer2.mpv and
    // org.mpris.MediaPlayer2.mpv.instance42); empty: any player.
    MprisPlayers(const QDBusConnection& bus, const std::string& wanted, Events events);
    ~MprisPlayers() override;

    // Subscribes to the bus's signals and takes in the players there now; false, with
    // error set, when the bus refuses.
    bool Start(std::string& error);

    // The followed player's song and clock; null while none is followed.
    const Song* FollowedSong() const;
    const PositionClock* FollowedClock() const;
    // Its bus name, for the log; empty while none is followed.
    std::string FollowedName() const;

  private slots:
    void OnNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);
    void OnSeeked(qlonglong positionUs);
    void OnDisconnected();
    void OnProperties(const QVariantMap& properties, const QDBusMessage& reply);
    void OnPosition(const QDBusVariant& position, const QDBusMessage& reply);
    void OnCallFailed(const QDBusError& error);

  private:
    struct Player {
        QString owner;      // the unique bus name calls go to and signals come from
        QStringList names;  // its well-known names
        QString trackId;
        Song song;
        bool hasSong = false;
        PositionClock clock;
    };

    bool Wanted(const QString& name) const;
    void AddName(const QString& name, const QString& owner);
    void RemoveName(const QString& name);
    Player* Find(const QString& owner);
    void AskProperties(const Player& player);
    void AskPosition(const Player& player);
    void Apply(Player& player, const QVariantMap& properties, bool complete);
    // Picks the player to follow after any change, and tells what changed for it.
    void Choose(const Player* changed, bool songChanged, bool clockChanged);
    void Call(const QString& owner, const char* method, const QVariantList& arguments,
              const char* onReply);

    QDBusConnection bus_;
    QString wanted_;
    Events events_;
    std::vector<Player> players_;  // in the order they came
    QString followed_;             // owner of the followed player; empty: none
    QTimer positionReads_;
};
