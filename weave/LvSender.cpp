/*
 * Sends every printer command through one gate. Refused and form-feed types are answered at once;
 * every other type reaches the host's output callback with a carriage-return flag.
 */
#include "LvSender.h"

#include "LvApi.h"

int64_t LvSendCommand(const LvHost* host, int type, const uint8_t* bytes, uint32_t length, uint16_t more,
                      const LvCommandParams* params)
{
    if (type == kLvRefused)
        return 0;
    if (type == kLvFormFeed)
        return 1;
    if (!host || !host->output)
        return 0;
    const uint64_t isCR = type == kLvCarriageReturn ? 1 : 0;
    return host->output(bytes, length, isCR, host->user, more, params);
}
