/*
 * Keeps a list of the media players on the session bus and decides which one is followed. Bus
 * signals and the replies to asynchronous calls arrive in the On... slots, which find the player
 * by its unique bus name, update its song or clock, and end in Choose. Choose settles whom to
 * follow and tells the owner through events_, whose handlers then read the Followed... methods.
 * Start has to succeed before any of this begins. Players live in a vector, so a pointer to one
 * holds only until a player is added or removed.
 */
#include "hosts/desktop/mpris_players.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <algorithm>

#include "platform/win/diagnostics.h"

namespace {

// The closing dot matters: Wanted cuts this prefix off and expects the rest to begin with the
// player's own name.
const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A lyric display registers as a player too, but never plays anything.
const QString kLyricDisplay = QStringLiteral("osdlyrics");
// A player that hangs must not leave a call open for long; the next read asks again.
constexpr int kCallTimeoutMs = 2000;
// Between two reads the clock runs on by itself, and each read corrects its drift.
constexpr int kPositionReadMs = 1000;

using Clock = std::chrono::steady_clock;

// A map nested in a D-Bus reply arrives still packed as a QDBusArgument, which toMap would not
// unpack.
QVariantMap MapOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value);
    return value.toMap();
}

// A string, an object path, or a list of strings joined with ", ".
std::string TextOf(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path().toStdString();
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QStringList>(value).join(QStringLiteral(", ")).toStdString();
    }
    if (value.userType() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", ")).toStdString();
    }
    // A key missing from the metadata gives an invalid variant, which ends here as an empty
    // string.
    return value.toString().toStdString();
}

// A file:// address becomes the file's path, its bytes as they are on disk even when
// they are no UTF-8; any other address stays as the player gave it.
std::string SongPathOf(const std::string& url) {
    constexpr std::string_view kFile = "file://";
    if (url.rfind(kFile, 0) != 0) return url;
    size_t slash = url.find('/', kFile.size());  // after the host, which is this one
    if (slash == std::string::npos) return url;
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(url.substr(slash)))
        .toStdString();
}

// Any other text, an empty one included, counts as stopped.
PositionClock::Status StatusOf(const QString& text) {
    if (text == QLatin1String("Playing")) return PositionClock::Status::Playing;
    if (text == QLatin1String("Paused")) return PositionClock::Status::Paused;
    return PositionClock::Status::Stopped;
}

}  // namespace

MprisPlayers::MprisPlayers(const QDBusConnection& bus, const std::string& wanted, Events events)
    : bus_(bus), wanted_(QString::fromStdString(wanted)), events_(std::move(events)) {
    positionReads_.setInterval(kPositionReadMs);
    connect(&positionReads_, &QTimer::timeout, this, [this] {
        // Looked up afresh at each tick, because the followed player may have changed or gone
        // since the timer started.
        if (Player* p = Find(followed_)) AskPosition(*p);
    });
}

MprisPlayers::~MprisPlayers() = default;

bool MprisPlayers::Start(std::string& error) {
    const QString none;
    // The player signals are taken from any sender, so their slots ask message() who sent them.
    // The {kPlayer} match lets through only property changes of the player interface.
    const bool subscribed =
        bus_.connect(QStringLiteral("org.freedesktop.DBus"),
                     QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"),
                     this, SLOT(OnNameOwnerChanged(QString, QString, QString))) &&
        bus_.connect(none, kPath, kProperties, QStringLiteral("PropertiesChanged"), {kPlayer}, none,
                     this, SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList))) &&
        bus_.connect(none, kPath, kPlayer, QStringLiteral("Seeked"), this,
                     SLOT(OnSeeked(qlonglong))) &&
        bus_.connect(none, QStringLiteral("/org/freedesktop/DBus/Local"),
                     QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"),
                     this, SLOT(OnDisconnected()));
    // The names are listed after subscribing, so a player that appears in between is not missed.
    // If it is met both ways, AddName recognises its owner and keeps one entry.
    QDBusReply<QStringList> names =
        subscribed ? bus_.interface()->registeredServiceNames() : QDBusReply<QStringList>();
    if (!subscribed || !names.isValid()) {
        error = "the session bus did not answer: " + bus_.lastError().message().toStdString();
        return false;
    }
    // Players that come later are announced by NameOwnerChanged.
    for (const QString& name : names.value()) {
        if (!Wanted(name)) continue;
        // A name may leave the bus between the listing and this question; it then has no owner and
        // is skipped.
        QDBusReply<QString> owner = bus_.interface()->serviceOwner(name);
        if (owner.isValid()) AddName(name, owner.value());
    }
    return true;
}

// Null until the followed player has sent metadata. The pointer leads into players_, so it must
// not be kept across a return to the event loop.
const MprisPlayers::Song* MprisPlayers::FollowedSong() const {
    auto p = std::find_if(players_.begin(), players_.end(),
                          [&](const Player& q) { return q.owner == followed_; });
    return p != players_.end() && p->hasSong ? &p->song : nullptr;
}

const PositionClock* MprisPlayers::FollowedClock() const {
    auto p = std::find_if(players_.begin(), players_.end(),
                          [&](const Player& q) { return q.owner == followed_; });
    return p != players_.end() && p->hasSong ? &p->clock : nullptr;
}

std::string MprisPlayers::FollowedName() const {
    auto p = std::find_if(players_.begin(), players_.end(),
                          [&](const Player& q) { return q.owner == followed_; });
    return p != players_.end() ? p->names.value(0).toStdString() : std::string();
}

bool MprisPlayers::Wanted(const QString& name) const {
    if (!name.startsWith(kPrefix)) return false;
    const QString rest = name.mid(kPrefix.size());
    // The name must match whole or up to a dot: with "vlc" wanted, "vlc" and "vlc.instance7" match
    // but "vlcx" does not.
    auto is = [&](const QString& n) { return rest == n || rest.startsWith(n + QLatin1Char('.')); };
    return !is(kLyricDisplay) && (wanted_.isEmpty() || is(wanted_));
}

void MprisPlayers::OnNameOwnerChanged(const QString& name, const QString& oldOwner,
                                      const QString& newOwner) {
    if (!Wanted(name)) return;
    // When a name passes from one owner to another, both are set. The old entry must go first, or
    // the name would belong to two players.
    if (!oldOwner.isEmpty()) RemoveName(name);
    if (!newOwner.isEmpty()) AddName(name, newOwner);
}

void MprisPlayers::AddName(const QString& name, const QString& owner) {
    if (owner.isEmpty()) return;
    // One player may hold several names; it is still one player.
    if (Player* p = Find(owner)) {
        // Names keep their order of arrival, and the first is the one FollowedName reports.
        if (!p->names.contains(name)) p->names.append(name);
        return;
    }
    win::WriteDiagnosticLine("follow: player " + name.toStdString() + " (" + owner.toStdString() +
                             ") on the bus");
    Player player;
    player.owner = owner;
    player.names = {name};
    players_.push_back(std::move(player));
    // Choose is not called yet: without a song the new player can't be picked. The answer to this
    // question brings it in through Apply.
    AskProperties(players_.back());
}

void MprisPlayers::RemoveName(const QString& name) {
    auto p = std::find_if(players_.begin(), players_.end(),
                          [&](const Player& q) { return q.names.contains(name); });
    if (p == players_.end()) return;
    p->names.removeAll(name);
    // A player stays as long as it holds another wanted name.
    if (!p->names.isEmpty()) return;
    win::WriteDiagnosticLine("follow: player " + name.toStdString() + " left the bus");
    players_.erase(p);
    // The entry is erased already, so no player is passed as changed. If it was the followed one,
    // Choose no longer finds it and reports the switch by itself.
    Choose(nullptr, false, false);
}

MprisPlayers::Player* MprisPlayers::Find(const QString& owner) {
    if (owner.isEmpty()) return nullptr;
    auto p = std::find_if(players_.begin(), players_.end(),
                          [&](const Player& q) { return q.owner == owner; });
    return p != players_.end() ? &*p : nullptr;
}

void MprisPlayers::Call(const QString& owner, const char* method, const QVariantList& arguments,
                        const char* onReply) {
    // Addressed to the unique name, not the well-known one, so that reply.service() in the reply
    // slots matches a player's owner.
    QDBusMessage call =
        QDBusMessage::createMethodCall(owner, kPath, kProperties, QString::fromLatin1(method));
    call.setArguments(arguments);
    bus_.callWithCallback(call, this, onReply, SLOT(OnCallFailed(QDBusError)), kCallTimeoutMs);
}

void MprisPlayers::AskProperties(const Player& player) {
    Call(player.owner, "GetAll", {kPlayer}, SLOT(OnProperties(QVariantMap, QDBusMessage)));
}

void MprisPlayers::AskPosition(const Player& player) {
    Call(player.owner, "Get", {kPlayer, QStringLiteral("Position")},
         SLOT(OnPosition(QDBusVariant, QDBusMessage)));
}

void MprisPlayers::OnProperties(const QVariantMap& properties, const QDBusMessage& reply) {
    // A reply may come after its player has left the bus; Find then returns null and the reply is
    // dropped.
    if (Player* p = Find(reply.service())) Apply(*p, properties, true);
}

void MprisPlayers::OnPosition(const QDBusVariant& position, const QDBusMessage& reply) {
    Player* p = Find(reply.service());
    if (!p) return;
    // The position is in microseconds and is taken as true at the moment the reply arrives.
    p->clock.Set(std::chrono::microseconds(position.variant().toLongLong()), Clock::now());
    Choose(p, false, true);
}

void MprisPlayers::OnCallFailed(const QDBusError& error) {
    win::WriteDiagnosticLine("follow: a player did not answer: " + error.message().toStdString());
}

void MprisPlayers::OnPropertiesChanged(const QString&, const QVariantMap& changed,
                                       const QStringList& invalidated) {
    Player* p = Find(message().service());
    if (!p) return;
    // Players may name a property as changed without its value: ask for them all.
    if (!invalidated.isEmpty()) AskProperties(*p);
    Apply(*p, changed, false);
}

void MprisPlayers::OnSeeked(qlonglong positionUs) {
    Player* p = Find(message().service());
    if (!p) return;
    p->clock.Set(std::chrono::microseconds(positionUs), Clock::now());
    Choose(p, false, true);
}

void MprisPlayers::OnDisconnected() {
    win::WriteDiagnosticLine("follow: the session bus closed");
    if (events_.busClosed) events_.busClosed();
}

// Takes in whichever properties are present, for a full GetAll answer (complete) as well as for a
// change signal. All clock updates share one time stamp. The three flags gather what happened, so
// that Choose runs once, after everything is stored.
void MprisPlayers::Apply(Player& player, const QVariantMap& properties, bool complete) {
    const Clock::time_point now = Clock::now();
    bool songChanged = false, clockChanged = false, readPosition = false;
    if (auto status = properties.find(QStringLiteral("PlaybackStatus"));
        status != properties.end()) {
        PositionClock::Status s = StatusOf(status->toString());
        // Players may repeat an unchanged status; only a real change counts as news and asks for
        // the position.
        if (s != player.clock.status()) {
            player.clock.SetStatus(s, now);
            clockChanged = readPosition = true;
        }
    }
    if (auto rate = properties.find(QStringLiteral("Rate")); rate != properties.end()) {
        player.clock.SetRate(rate->toDouble(), now);
        clockChanged = true;
    }
    if (auto metadata = properties.find(QStringLiteral("Metadata")); metadata != properties.end()) {
        const QVariantMap m = MapOf(*metadata);
        const QString trackId =
            QString::fromStdString(TextOf(m.value(QStringLiteral("mpris:trackid"))));
        const Song song{SongPathOf(TextOf(m.value(QStringLiteral("xesam:url")))),
                        TextOf(m.value(QStringLiteral("xesam:title"))),
                        TextOf(m.value(QStringLiteral("xesam:artist")))};
        // Either difference makes it news. The track id catches the same file played again as
        // another entry, and the song comparison catches tags that arrive late under the same id.
        if (!player.hasSong || trackId != player.trackId || !(song == player.song)) {
            player.trackId = trackId;
            player.song = song;
            player.hasSong = true;
            // A new track starts at its start; the read that follows says where it is.
            player.clock.Set({}, now);
            songChanged = clockChanged = readPosition = true;
        }
    }
    // Has to come after the metadata, which sets the clock to zero for a new song. An answer with
    // a new song and a Position of 42000000 thus ends at 42 seconds, not at 0, and needs no
    // further read.
    if (auto position = properties.find(QStringLiteral("Position")); position != properties.end()) {
        player.clock.Set(std::chrono::microseconds(position->toLongLong()), now);
        clockChanged = true;
        readPosition = false;
    }
    // A complete answer already said where the player is.
    if (readPosition && !complete) AskPosition(player);
    Choose(&player, songChanged, clockChanged);
}

// A playing player is kept; otherwise the first playing one in the list takes over. If A is paused
// and B starts, B is followed, and A resuming doesn't take it back while B plays. The flags
// describe news about changed, and they are passed on only if that is the player followed
// afterwards.
void MprisPlayers::Choose(const Player* changed, bool songChanged, bool clockChanged) {
    auto playing = [](const Player& p) {
        return p.hasSong && p.clock.status() == PositionClock::Status::Playing;
    };
    const Player* current = Find(followed_);
    const Player* next = current && playing(*current) ? current : nullptr;
    for (size_t i = 0; !next && i < players_.size(); ++i) {
        if (playing(players_[i])) next = &players_[i];
    }
    // With nothing playing, the one followed stays; at the start any player will do.
    if (!next) next = current;
    for (size_t i = 0; !next && i < players_.size(); ++i) {
        if (players_[i].hasSong) next = &players_[i];
    }
    const QString owner = next ? next->owner : QString();
    if (owner != followed_) {
        followed_ = owner;
        win::WriteDiagnosticLine("follow: following " +
                                 (next ? next->names.value(0).toStdString() : "no player"));
        // To the listener a switch is a new song and a new clock, even when no player is left and
        // FollowedSong returns null.
        songChanged = clockChanged = true;
    } else if (changed != next) {
        songChanged = clockChanged = false;  // another player's news
    }
    // The position is read again once a second only while it runs.
    const bool running = next && next->clock.Running();
    // A running timer is left alone, since starting it again would restart its second and frequent
    // news could put the read off indefinitely.
    if (running && !positionReads_.isActive()) positionReads_.start();
    if (!running) positionReads_.stop();
    // Called last, when followed_ is settled, because the handlers read it back. A new song is
    // told alone, so its handler has to take care of the clock too.
    if (songChanged && events_.songChanged) {
        events_.songChanged();
    } else if (clockChanged && events_.clockChanged) {
        events_.clockChanged();
    }
}
