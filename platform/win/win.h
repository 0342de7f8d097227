// The door to platform/win: everything velowin.so offers.
#pragma once

#include "platform/win/codepage.h"
#include "platform/win/files.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "platform/win/sound.h"
#include "platform/win/profile.h"
#include "platform/win/timer.h"
#include "platform/win/types.h"
#include "platform/win/window.h"
#include "platform/win/window_backend.h"
