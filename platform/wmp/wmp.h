/* The media player's plug-in interfaces: the core a plug-in is handed with its controls
   and media items, the events it can follow through a connection point, and the two
   kinds of plug-in the player loads, UI plug-ins and effects. Slots are in the order
   the player's own interfaces have them, each table starting with its base's slots.
   The player's "long" is 32 bits: LONG here. */
#ifndef VELO_PLATFORM_WMP_WMP_H
#define VELO_PLATFORM_WMP_WMP_H

#include "platform/com/com.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declared ahead because the tables refer to one another, as the core's does to controls and
   media. The typedefs let C use the names without "struct". */
typedef struct IWMPCore IWMPCore;
typedef struct IWMPControls IWMPControls;
typedef struct IWMPMedia IWMPMedia;
typedef struct IWMPEvents IWMPEvents;
typedef struct IConnectionPointContainer IConnectionPointContainer;
typedef struct IConnectionPoint IConnectionPoint;
typedef struct IWMPPluginUI IWMPPluginUI;
typedef struct IWMPEffects IWMPEffects;
typedef struct IWMPEffects2 IWMPEffects2;

/* Parts of the player no plug-in here reaches; their slots answer E_NOTIMPL. */
typedef struct IWMPSettings IWMPSettings;
/* These stay incomplete types: enough for a pointer in a slot's signature, while a call through
   one would not compile. */
typedef struct IWMPMediaCollection IWMPMediaCollection;
typedef struct IWMPPlaylistCollection IWMPPlaylistCollection;
typedef struct IWMPNetwork IWMPNetwork;
typedef struct IWMPPlaylist IWMPPlaylist;
typedef struct IWMPCdromCollection IWMPCdromCollection;
typedef struct IWMPClosedCaption IWMPClosedCaption;
typedef struct IWMPError IWMPError;
typedef struct IEnumConnectionPoints IEnumConnectionPoints;
typedef struct IEnumConnections IEnumConnections;

/* The open state passed with OpenStateChange. */
typedef LONG WMPOpenState;
#define wmposUndefined 0
#define wmposPlaylistChanging 1
#define wmposPlaylistLocating 2
#define wmposPlaylistConnecting 3
#define wmposPlaylistLoading 4
#define wmposPlaylistOpening 5
#define wmposPlaylistOpenNoMedia 6
#define wmposPlaylistChanged 7
#define wmposMediaChanging 8
#define wmposMediaLocating 9
#define wmposMediaConnecting 10
#define wmposMediaLoading 11
#define wmposMediaOpening 12
/* The value the C test sends through OpenStateChange, where it arrives as the plain number 13. */
#define wmposMediaOpen 13
#define wmposBeginCodecAcquisition 14
#define wmposEndCodecAcquisition 15
#define wmposBeginLicenseAcquisition 16
#define wmposEndLicenseAcquisition 17
#define wmposBeginIndividualization 18
#define wmposEndIndividualization 19
#define wmposMediaWaiting 20
#define wmposOpeningUnknownURL 21

/* The play state passed with PlayStateChange. */
typedef LONG WMPPlayState;
/* A separate numbering from the open states, though both types are LONG and the compiler can't
   tell them apart: 3 is wmppsPlaying here but wmposPlaylistConnecting there. */
#define wmppsUndefined 0
#define wmppsStopped 1
#define wmppsPaused 2
#define wmppsPlaying 3
#define wmppsScanForward 4
#define wmppsScanReverse 5
#define wmppsBuffering 6
#define wmppsWaiting 7
#define wmppsMediaEnded 8
#define wmppsTransitioning 9
#define wmppsReady 10
#define wmppsReconnecting 11

typedef LONG WMPPlaylistChangeEventType;

/* ---- the core ---- */

typedef struct IWMPCoreVtbl {
    /* The base slots come first, so a pointer to the core also serves as an IDispatch pointer. The
       order is the binary contract: a slot added, dropped or moved shifts those after it, and
       callers built with the other order would reach the wrong function without a compile error. */
    VELO_IDISPATCH_SLOTS(IWMPCore);
    HRESULT(VELO_STDCALL* close)(IWMPCore* self);
    /* By COM's rule a BSTR handed out belongs to the caller, who frees it with SysFreeString. One
       passed in, as to put_URL, stays the caller's, so the callee copies what it wants to keep. */
    HRESULT(VELO_STDCALL* get_URL)(IWMPCore* self, BSTR* url);
    HRESULT(VELO_STDCALL* put_URL)(IWMPCore* self, BSTR url);
    HRESULT(VELO_STDCALL* get_openState)(IWMPCore* self, WMPOpenState* state);
    HRESULT(VELO_STDCALL* get_playState)(IWMPCore* self, WMPPlayState* state);
    /* The caller gets a reference of its own and releases it after use, as wmp_calls.c does.
       IDispatch takes slots 0 to 6, so close is slot 7 and this one is slot 12. */
    HRESULT(VELO_STDCALL* get_controls)(IWMPCore* self, IWMPControls** controls);
    /* The slot has to stay although its type is not defined here: without it get_currentMedia and
       the slots below would move up by one. */
    HRESULT(VELO_STDCALL* get_settings)(IWMPCore* self, IWMPSettings** settings);
    HRESULT(VELO_STDCALL* get_currentMedia)(IWMPCore* self, IWMPMedia** media);
    HRESULT(VELO_STDCALL* put_currentMedia)(IWMPCore* self, IWMPMedia* media);
    HRESULT(VELO_STDCALL* get_mediaCollection)(IWMPCore* self, IWMPMediaCollection** collection);
    HRESULT(VELO_STDCALL* get_playlistCollection)
    (IWMPCore* self, IWMPPlaylistCollection** collection);
    HRESULT(VELO_STDCALL* get_versionInfo)(IWMPCore* self, BSTR* version);
    HRESULT(VELO_STDCALL* launchURL)(IWMPCore* self, BSTR url);
    HRESULT(VELO_STDCALL* get_network)(IWMPCore* self, IWMPNetwork** network);
    HRESULT(VELO_STDCALL* get_currentPlaylist)(IWMPCore* self, IWMPPlaylist** playlist);
    HRESULT(VELO_STDCALL* put_currentPlaylist)(IWMPCore* self, IWMPPlaylist* playlist);
    HRESULT(VELO_STDCALL* get_cdromCollection)(IWMPCore* self, IWMPCdromCollection** collection);
    HRESULT(VELO_STDCALL* get_closedCaption)(IWMPCore* self, IWMPClosedCaption** caption);
    /* VARIANT_BOOL has -1 for true, not 1, so test it against 0 and don't compare it with TRUE. */
    HRESULT(VELO_STDCALL* get_isOnline)(IWMPCore* self, VARIANT_BOOL* online);
    HRESULT(VELO_STDCALL* get_error)(IWMPCore* self, IWMPError** error);
    HRESULT(VELO_STDCALL* get_status)(IWMPCore* self, BSTR* status);
} IWMPCoreVtbl;
/* An object is known only by its first field, the table pointer. An implementation keeps this
   field first and puts its own data behind it. The table is const, so objects of one kind can
   share it. */
struct IWMPCore {
    const IWMPCoreVtbl* lpVtbl;
};

typedef struct IWMPControlsVtbl {
    VELO_IDISPATCH_SLOTS(IWMPControls);
    /* The status tells only whether the question was answered; the answer itself is in available.
       A caller has to look at both. */
    HRESULT(VELO_STDCALL* get_isAvailable)(IWMPControls* self, BSTR item, VARIANT_BOOL* available);
    HRESULT(VELO_STDCALL* play)(IWMPControls* self);
    HRESULT(VELO_STDCALL* stop)(IWMPControls* self);
    HRESULT(VELO_STDCALL* pause)(IWMPControls* self);
    HRESULT(VELO_STDCALL* fastForward)(IWMPControls* self);
    HRESULT(VELO_STDCALL* fastReverse)(IWMPControls* self);
    /* Seconds from the start of the current item. */
    HRESULT(VELO_STDCALL* get_currentPosition)(IWMPControls* self, double* seconds);
    /* Takes the same unit as get_currentPosition, so skipping ahead by 10 from 12.5 means passing
       22.5. */
    HRESULT(VELO_STDCALL* put_currentPosition)(IWMPControls* self, double seconds);
    HRESULT(VELO_STDCALL* get_currentPositionString)(IWMPControls* self, BSTR* position);
    HRESULT(VELO_STDCALL* next)(IWMPControls* self);
    HRESULT(VELO_STDCALL* previous)(IWMPControls* self);
    HRESULT(VELO_STDCALL* get_currentItem)(IWMPControls* self, IWMPMedia** media);
    /* Passing an item lends it for the call: by COM's rule an implementation that keeps the
       pointer takes its own reference with AddRef. */
    HRESULT(VELO_STDCALL* put_currentItem)(IWMPControls* self, IWMPMedia* media);
    HRESULT(VELO_STDCALL* get_currentMarker)(IWMPControls* self, LONG* marker);
    HRESULT(VELO_STDCALL* put_currentMarker)(IWMPControls* self, LONG marker);
    HRESULT(VELO_STDCALL* playItem)(IWMPControls* self, IWMPMedia* media);
} IWMPControlsVtbl;
struct IWMPControls {
    const IWMPControlsVtbl* lpVtbl;
};

typedef struct IWMPMediaVtbl {
    VELO_IDISPATCH_SLOTS(IWMPMedia);
    /* The way to ask whether two items are the same; two different pointers don't prove that the
       items differ. */
    HRESULT(VELO_STDCALL* get_isIdentical)
    (IWMPMedia* self, IWMPMedia* other, VARIANT_BOOL* identical);
    HRESULT(VELO_STDCALL* get_sourceURL)(IWMPMedia* self, BSTR* url);
    HRESULT(VELO_STDCALL* get_name)(IWMPMedia* self, BSTR* name);
    HRESULT(VELO_STDCALL* put_name)(IWMPMedia* self, BSTR name);
    HRESULT(VELO_STDCALL* get_imageSourceWidth)(IWMPMedia* self, LONG* width);
    HRESULT(VELO_STDCALL* get_imageSourceHeight)(IWMPMedia* self, LONG* height);
    HRESULT(VELO_STDCALL* get_markerCount)(IWMPMedia* self, LONG* count);
    HRESULT(VELO_STDCALL* getMarkerTime)(IWMPMedia* self, LONG marker, double* seconds);
    HRESULT(VELO_STDCALL* getMarkerName)(IWMPMedia* self, LONG marker, BSTR* name);
    /* In seconds like the position, so the two give the part played: 12.5 of 50 is 0.25. Rule out
       a duration of 0 before dividing. */
    HRESULT(VELO_STDCALL* get_duration)(IWMPMedia* self, double* seconds);
    HRESULT(VELO_STDCALL* get_durationString)(IWMPMedia* self, BSTR* duration);
    HRESULT(VELO_STDCALL* get_attributeCount)(IWMPMedia* self, LONG* count);
    HRESULT(VELO_STDCALL* getAttributeName)(IWMPMedia* self, LONG index, BSTR* name);
    /* An attribute by name, such as "Title" or "Author". */
    HRESULT(VELO_STDCALL* getItemInfo)(IWMPMedia* self, BSTR name, BSTR* value);
    /* Both strings are passed in and stay the caller's, unlike the value getItemInfo hands out,
       which the caller frees. */
    HRESULT(VELO_STDCALL* setItemInfo)(IWMPMedia* self, BSTR name, BSTR value);
    HRESULT(VELO_STDCALL* getItemInfoByAtom)(IWMPMedia* self, LONG atom, BSTR* value);
    HRESULT(VELO_STDCALL* isMemberOf)
    (IWMPMedia* self, IWMPPlaylist* playlist, VARIANT_BOOL* member);
    HRESULT(VELO_STDCALL* isReadOnlyItem)(IWMPMedia* self, BSTR name, VARIANT_BOOL* readOnly);
} IWMPMediaVtbl;
struct IWMPMedia {
    const IWMPMediaVtbl* lpVtbl;
};

/* ---- events, through the core's connection point ----
   Each event answers a status, S_OK when taken, so that a player can tell a sink that
   failed it. */

typedef struct IWMPEventsVtbl {
    /* Events build on IUnknown alone, not on IDispatch as the core does. That base takes three
       slots, so OpenStateChange is slot 3. A sink fills the whole table, even for events it
       ignores, since the player may call any of them. */
    VELO_IUNKNOWN_SLOTS(IWMPEvents);
    HRESULT(VELO_STDCALL* OpenStateChange)(IWMPEvents* self, LONG newState);
    /* Takes the wmpps numbers, while OpenStateChange takes the wmpos ones. Both parameters are
       LONG, so a mix-up compiles: 1 means stopped here and a changing playlist there. */
    HRESULT(VELO_STDCALL* PlayStateChange)(IWMPEvents* self, LONG newState);
    HRESULT(VELO_STDCALL* AudioLanguageChange)(IWMPEvents* self, LONG languageId);
    HRESULT(VELO_STDCALL* StatusChange)(IWMPEvents* self);
    HRESULT(VELO_STDCALL* ScriptCommand)(IWMPEvents* self, BSTR type, BSTR parameter);
    HRESULT(VELO_STDCALL* NewStream)(IWMPEvents* self);
    HRESULT(VELO_STDCALL* Disconnect)(IWMPEvents* self, LONG result);
    HRESULT(VELO_STDCALL* Buffering)(IWMPEvents* self, VARIANT_BOOL start);
    HRESULT(VELO_STDCALL* Error)(IWMPEvents* self);
    HRESULT(VELO_STDCALL* Warning)
    (IWMPEvents* self, LONG warningType, LONG parameter, BSTR description);
    HRESULT(VELO_STDCALL* EndOfStream)(IWMPEvents* self, LONG result);
    HRESULT(VELO_STDCALL* PositionChange)(IWMPEvents* self, double oldPosition, double newPosition);
    HRESULT(VELO_STDCALL* MarkerHit)(IWMPEvents* self, LONG marker);
    HRESULT(VELO_STDCALL* DurationUnitChange)(IWMPEvents* self, LONG newDurationUnit);
    HRESULT(VELO_STDCALL* CdromMediaChange)(IWMPEvents* self, LONG cdrom);
    HRESULT(VELO_STDCALL* PlaylistChange)
    (IWMPEvents* self, IDispatch* playlist, WMPPlaylistChangeEventType change);
    HRESULT(VELO_STDCALL* CurrentPlaylistChange)
    (IWMPEvents* self, WMPPlaylistChangeEventType change);
    HRESULT(VELO_STDCALL* CurrentPlaylistItemAvailable)(IWMPEvents* self, BSTR itemName);
    /* The item comes as a bare IDispatch. A sink that wants the media slots asks it for
       IID_IWMPMedia with QueryInterface and releases what it gets; casting the pointer instead
       would skip that check. */
    HRESULT(VELO_STDCALL* MediaChange)(IWMPEvents* self, IDispatch* item);
    /* The name is the caller's and lasts for the call only, so a sink copies it to use it later. */
    HRESULT(VELO_STDCALL* CurrentMediaItemAvailable)(IWMPEvents* self, BSTR itemName);
    HRESULT(VELO_STDCALL* CurrentItemChange)(IWMPEvents* self, IDispatch* media);
    HRESULT(VELO_STDCALL* MediaCollectionChange)(IWMPEvents* self);
    HRESULT(VELO_STDCALL* MediaCollectionAttributeStringAdded)
    (IWMPEvents* self, BSTR attribute, BSTR value);
    HRESULT(VELO_STDCALL* MediaCollectionAttributeStringRemoved)
    (IWMPEvents* self, BSTR attribute, BSTR value);
    HRESULT(VELO_STDCALL* MediaCollectionAttributeStringChanged)
    (IWMPEvents* self, BSTR attribute, BSTR oldValue, BSTR newValue);
    HRESULT(VELO_STDCALL* PlaylistCollectionChange)(IWMPEvents* self);
    HRESULT(VELO_STDCALL* PlaylistCollectionPlaylistAdded)(IWMPEvents* self, BSTR playlistName);
    HRESULT(VELO_STDCALL* PlaylistCollectionPlaylistRemoved)(IWMPEvents* self, BSTR playlistName);
    HRESULT(VELO_STDCALL* PlaylistCollectionPlaylistSetAsDeleted)
    (IWMPEvents* self, BSTR playlistName, VARIANT_BOOL deleted);
    HRESULT(VELO_STDCALL* ModeChange)(IWMPEvents* self, BSTR modeName, VARIANT_BOOL newValue);
    HRESULT(VELO_STDCALL* MediaError)(IWMPEvents* self, IDispatch* mediaObject);
    HRESULT(VELO_STDCALL* OpenPlaylistSwitch)(IWMPEvents* self, IDispatch* item);
    HRESULT(VELO_STDCALL* DomainChange)(IWMPEvents* self, BSTR domain);
    HRESULT(VELO_STDCALL* SwitchedToPlayerApplication)(IWMPEvents* self);
    HRESULT(VELO_STDCALL* SwitchedToControl)(IWMPEvents* self);
    HRESULT(VELO_STDCALL* PlayerDockedStateChange)(IWMPEvents* self);
    HRESULT(VELO_STDCALL* PlayerReconnect)(IWMPEvents* self);
    /* Button and shift state come before the coordinates. All four are integers, so swapped
       arguments still compile. */
    HRESULT(VELO_STDCALL* Click)(IWMPEvents* self, SHORT button, SHORT shiftState, LONG x, LONG y);
    HRESULT(VELO_STDCALL* DoubleClick)
    (IWMPEvents* self, SHORT button, SHORT shiftState, LONG x, LONG y);
    /* The key events before and after the character carry a key code with the shift state, whereas
       KeyPress has the character alone. The two numberings are not interchangeable. */
    HRESULT(VELO_STDCALL* KeyDown)(IWMPEvents* self, SHORT keyCode, SHORT shiftState);
    /* The character typed: "+" is 0x2B. */
    HRESULT(VELO_STDCALL* KeyPress)(IWMPEvents* self, SHORT keyAscii);
    HRESULT(VELO_STDCALL* KeyUp)(IWMPEvents* self, SHORT keyCode, SHORT shiftState);
    HRESULT(VELO_STDCALL* MouseDown)
    (IWMPEvents* self, SHORT button, SHORT shiftState, LONG x, LONG y);
    HRESULT(VELO_STDCALL* MouseMove)
    (IWMPEvents* self, SHORT button, SHORT shiftState, LONG x, LONG y);
    /* wmp_calls.c sends 2, 0, 10, 20 here: button 2, no shift state, x 10, y 20. */
    HRESULT(VELO_STDCALL* MouseUp)
    (IWMPEvents* self, SHORT button, SHORT shiftState, LONG x, LONG y);
} IWMPEventsVtbl;
struct IWMPEvents {
    const IWMPEventsVtbl* lpVtbl;
};

/* How a plug-in comes to its events: it asks the core for this interface with QueryInterface, asks
   FindConnectionPoint for IID_IWMPEvents, and passes its sink to that point's Advise. It keeps the
   cookie for Unadvise. */
typedef struct IConnectionPointContainerVtbl {
    VELO_IUNKNOWN_SLOTS(IConnectionPointContainer);
    HRESULT(VELO_STDCALL* EnumConnectionPoints)
    (IConnectionPointContainer* self, IEnumConnectionPoints** points);
    /* The point comes with a reference, which the caller releases when done with it. A plug-in
       that means to disconnect later keeps the point along with the cookie. */
    HRESULT(VELO_STDCALL* FindConnectionPoint)
    (IConnectionPointContainer* self, const IID* iid, IConnectionPoint** point);
} IConnectionPointContainerVtbl;
struct IConnectionPointContainer {
    const IConnectionPointContainerVtbl* lpVtbl;
};

/* Unadvise of a cookie the point does not hold, or FindConnectionPoint of an interface
   the container has no point for; Advise of a sink without the point's interface. */
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200u)
/* The constant is too large for a signed 32-bit integer, hence the u and the cast. As an HRESULT
   it is negative, which is what FAILED tests. */
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202u)

typedef struct IConnectionPointVtbl {
    VELO_IUNKNOWN_SLOTS(IConnectionPoint);
    /* Fills in the identifier of the interface a sink has to offer; the caller provides the IID,
       so nothing has to be freed. */
    HRESULT(VELO_STDCALL* GetConnectionInterface)(IConnectionPoint* self, IID* iid);
    HRESULT(VELO_STDCALL* GetConnectionPointContainer)
    (IConnectionPoint* self, IConnectionPointContainer** container);
    /* The cookie names the connection for Unadvise; 0 is never one. */
    HRESULT(VELO_STDCALL* Advise)(IConnectionPoint* self, IUnknown* sink, DWORD* cookie);
    /* Gives back the reference on the sink that Advise took. A sink that holds the core while the
       core's point holds the sink forms a cycle, which no Release from outside undoes, so
       disconnect before letting go. */
    HRESULT(VELO_STDCALL* Unadvise)(IConnectionPoint* self, DWORD cookie);
    HRESULT(VELO_STDCALL* EnumConnections)(IConnectionPoint* self, IEnumConnections** connections);
} IConnectionPointVtbl;
struct IConnectionPoint {
    const IConnectionPointVtbl* lpVtbl;
};

/* ---- UI plug-ins ---- */

/* Capabilities of a UI plug-in, in its registry key. */
#define PLUGIN_TYPE_BACKGROUND 0x00000001u
/* The types are numbers, not bits: 3 is also 1 | 2, so testing with & would take a display-area
   plug-in for a background one. Mask the flags away and compare for equality. */
#define PLUGIN_TYPE_SEPARATEWINDOW 0x00000002u
#define PLUGIN_TYPE_DISPLAYAREA 0x00000003u
#define PLUGIN_TYPE_SETTINGSAREA 0x00000004u
#define PLUGIN_TYPE_METADATAAREA 0x00000005u
/* The flags are single bits running down from the top, clear of the type numbers, so they are
   added with |. A background plug-in with a property page and presets has 0x80000000 | 0x04000000
   | 1 = 0x84000001. */
#define PLUGIN_FLAGS_HASPROPERTYPAGE 0x80000000u
#define PLUGIN_FLAGS_INSTALLAUTORUN 0x40000000u
#define PLUGIN_FLAGS_LAUNCHPROPERTYPAGE 0x20000000u
#define PLUGIN_FLAGS_ACCEPTSMEDIA 0x10000000u
#define PLUGIN_FLAGS_ACCEPTSPLAYLISTS 0x08000000u
#define PLUGIN_FLAGS_HASPRESETS 0x04000000u
#define PLUGIN_FLAGS_HIDDEN 0x02000000u

typedef struct IWMPPluginUIVtbl {
    VELO_IUNKNOWN_SLOTS(IWMPPluginUI);
    /* By COM's rule a plug-in that keeps the core beyond this call takes a reference with AddRef
       and releases it when it lets the core go. */
    HRESULT(VELO_STDCALL* SetCore)(IWMPPluginUI* self, IWMPCore* core);
    /* The plug-in makes its window under parent and returns the handle through window; Destroy is
       the counterpart. */
    HRESULT(VELO_STDCALL* Create)(IWMPPluginUI* self, HWND parent, HWND* window);
    HRESULT(VELO_STDCALL* Destroy)(IWMPPluginUI* self);
    HRESULT(VELO_STDCALL* DisplayPropertyPage)(IWMPPluginUI* self, HWND owner);
    /* The name is a plain zero-terminated string, not a BSTR, so it has no length in front and
       SysStringLen must not be used on it. The caller prepares value with VariantInit and checks
       vt before reading a field: the test's answer is VT_I4 with 100 in lVal. */
    HRESULT(VELO_STDCALL* GetProperty)(IWMPPluginUI* self, const WCHAR* name, VARIANT* value);
    /* Both arguments are const: the plug-in reads them and copies what it needs, and the caller
       still clears its own VARIANT. */
    HRESULT(VELO_STDCALL* SetProperty)(IWMPPluginUI* self, const WCHAR* name, const VARIANT* value);
    HRESULT(VELO_STDCALL* TranslateAccelerator)(IWMPPluginUI* self, MSG* message);
} IWMPPluginUIVtbl;
struct IWMPPluginUI {
    const IWMPPluginUIVtbl* lpVtbl;
};

/* ---- effects ---- */

#define SA_BUFFER_SIZE 1024
/* The state a TimedLevel reports. */
#define stop_state 0
/* Not the wmpps numbers: paused is 1 here but 2 there, and playing is 2 here but 3 there.
   Translate between them, never copy. */
#define pause_state 1
#define play_state 2

/* Audio levels of both channels at one moment. */
typedef struct tagTimedLevel {
    /* Indexed by channel first, then by position, 1024 bytes to a channel. Each level is an
       unsigned byte, 0 to 255. */
    unsigned char frequency[2][SA_BUFFER_SIZE];
    unsigned char waveform[2][SA_BUFFER_SIZE];
    /* The two arrays fill 4096 bytes, so state sits at offset 4096. Where int64_t is aligned to 8
       bytes, four bytes of padding follow and timeStamp is at 4104. Both sides have to agree on
       this layout. */
    int state;
    int64_t timeStamp;
} TimedLevel;

/* Capabilities an effect reports through GetCapabilities. */
#define EFFECT_CANGOFULLSCREEN 0x00000001u
/* Unlike the UI plug-in types, these are single bits, to be combined with | and tested with &:
   full screen and a property page together are 1 | 2 = 3. The EFFECT2 bit goes on at 0x10, so it
   fits the same DWORD. */
#define EFFECT_HASPROPERTYPAGE 0x00000002u
#define EFFECT_VARIABLEFREQSTEP 0x00000004u
#define EFFECT_WINDOWEDONLY 0x00000008u
#define EFFECT2_FULLSCREENEXCLUSIVE 0x00000010u

/* The slots both effect tables begin with, written once because C has no inheritance. Self gives
   each table its own type for the self pointer. A change here changes both tables alike. The last
   slot has no semicolon: the line that uses the macro supplies it. */
#define VELO_IWMPEFFECTS_SLOTS(Self)                                                               \
    VELO_IUNKNOWN_SLOTS(Self);                                                                     \
    HRESULT(VELO_STDCALL* Render)(Self * self, TimedLevel * levels, HDC dc, RECT * area);          \
    HRESULT(VELO_STDCALL* MediaInfo)(Self * self, LONG channelCount, LONG sampleRate, BSTR title); \
    HRESULT(VELO_STDCALL* GetCapabilities)(Self * self, DWORD * capabilities);                     \
    HRESULT(VELO_STDCALL* GetTitle)(Self * self, BSTR * title);                                    \
    HRESULT(VELO_STDCALL* GetPresetTitle)(Self * self, LONG preset, BSTR * title);                 \
    HRESULT(VELO_STDCALL* GetPresetCount)(Self * self, LONG * count);                              \
    HRESULT(VELO_STDCALL* SetCurrentPreset)(Self * self, LONG preset);                             \
    HRESULT(VELO_STDCALL* GetCurrentPreset)(Self * self, LONG * preset);                           \
    HRESULT(VELO_STDCALL* DisplayPropertyPage)(Self * self, HWND owner);                           \
    HRESULT(VELO_STDCALL* GoFullscreen)(Self * self, BOOL fullScreen);                             \
    HRESULT(VELO_STDCALL* RenderFullScreen)(Self * self, TimedLevel * levels)

typedef struct IWMPEffectsVtbl {
    VELO_IWMPEFFECTS_SLOTS(IWMPEffects);
} IWMPEffectsVtbl;
struct IWMPEffects {
    const IWMPEffectsVtbl* lpVtbl;
};

/* Extends the first effect table at its end, so an IWMPEffects2 pointer also works where the older
   slots are called. Three IUnknown slots and eleven effect slots come first, which makes SetCore
   slot 14. */
typedef struct IWMPEffects2Vtbl {
    VELO_IWMPEFFECTS_SLOTS(IWMPEffects2);
    HRESULT(VELO_STDCALL* SetCore)(IWMPEffects2* self, IWMPCore* core);
    HRESULT(VELO_STDCALL* Create)(IWMPEffects2* self, HWND parent);
    HRESULT(VELO_STDCALL* Destroy)(IWMPEffects2* self);
    HRESULT(VELO_STDCALL* NotifyNewMedia)(IWMPEffects2* self, IWMPMedia* media);
    /* Two answers: the HRESULT is the status of the call, while the value for the window procedure
       to return goes through result. */
    HRESULT(VELO_STDCALL* OnWindowMessage)
    (IWMPEffects2* self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    /* Has no dc or area, unlike Render: the effect draws into its own window, made under the
       parent given to Create. The levels can be null, as in the call wmp_calls.c makes, so check
       them before reading. */
    HRESULT(VELO_STDCALL* RenderWindowed)
    (IWMPEffects2* self, TimedLevel* levels, BOOL requiredRender);
} IWMPEffects2Vtbl;
struct IWMPEffects2 {
    const IWMPEffects2Vtbl* lpVtbl;
};

/* ---- identifiers ---- */

static const IID IID_IWMPCore = {
    0xD84CCA99, 0xCCE2, 0x11D2, {0x9E, 0xCC, 0x00, 0x00, 0xF8, 0x08, 0x59, 0x81}};
/* Static, so each source file that includes this gets its own copy and nothing has to be linked
   in. The same identifier can therefore have several addresses: compare the values, never the
   pointers. */
static const IID IID_IWMPControls = {
    0x74C09E02, 0xF828, 0x11D2, {0xA7, 0x4B, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x6E}};
static const IID IID_IWMPMedia = {
    0x94D55E95, 0x3FAC, 0x11D3, {0xB1, 0x55, 0x00, 0xC0, 0x4F, 0x79, 0xFA, 0xA6}};
static const IID IID_IWMPEvents = {
    0x19A6627B, 0xDA9E, 0x47C1, {0xBB, 0x23, 0x00, 0xB5, 0xE6, 0x68, 0x23, 0x6A}};
static const IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
/* Differs from the container's identifier in one digit, B196B286 against B196B284, so a comparison
   has to include the first field. */
static const IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
static const IID IID_IWMPPluginUI = {
    0x4C5E8F9F, 0xAD3E, 0x4BF9, {0x97, 0x53, 0xFC, 0xD3, 0x0D, 0x6D, 0x38, 0xDD}};
static const IID IID_IWMPEffects = {
    0xD3984C13, 0xC3CB, 0x48E2, {0x8B, 0xE5, 0x51, 0x68, 0x34, 0x0B, 0x4F, 0x35}};
/* An identifier of its own although the table extends IWMPEffects. An effect can answer
   QueryInterface for either with the same pointer, since the shared slots match. */
static const IID IID_IWMPEffects2 = {
    0x695386EC, 0xAA3C, 0x4618, {0xA5, 0xE1, 0xDD, 0x9A, 0x8B, 0x98, 0x76, 0x32}};

/* ---- where plug-ins are registered ---- */

/* Under HKEY_LOCAL_MACHINE: a key per UI plug-in named by its class, with FriendlyName,
   Description and Capabilities; a key per effect with a Properties key holding classid,
   name and description. */
#define WMP_UIPLUGINS_KEY "SOFTWARE\\Microsoft\\MediaPlayer\\UIPlugins"
/* The path is relative to the root key, which is passed separately when the key is opened; the
   doubled backslashes are single ones in the string. */
#define WMP_EFFECTS_KEY "SOFTWARE\\Microsoft\\MediaPlayer\\Objects\\Effects"
/* Registered window message a plug-in broadcasts after it is registered or removed, so
   that a running player reads its plug-in list again. */
#define WMP_PLUGIN_ADD_REMOVE_MESSAGE "WMPlayer_PluginAddRemove"

#ifdef __cplusplus
}
#endif

#endif
