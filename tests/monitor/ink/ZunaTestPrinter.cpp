/*
 * Builds the simulated printer's scenario text for the cartridge-check tests: a device ID with the
 * status channel, status replies on channel 0x10000005, and one chip reply per slot, along with
 * the expected warning titles indexed by variant.
 */
#include "ZunaTestPrinter.h"
#include "QbSimCartridge.h"

const wchar_t* const kZunaWarnTitles[kZunaWarnVariantCount] = {
    L"Non-genuine ink cartridges detected", L"Ink cartridges of another make", L"Please check your ink cartridges",
    L"Non-genuine ink cartridges"};

std::string ZunaLocalPrinter(const char* model)
{
    return std::string("deviceid \"MFG:Sim;MDL:") + model + ";CMD:BDC;\"\nchannel 0x10000005 0x0007\n";
}

std::string ZunaStatusLine(long long rcCode, long long logoResult)
{
    QbSimCartridgeStatus status;
    status.rcCode = rcCode;
    status.logoResult = logoResult;
    return QbSimStatusLine(0x10000005, QbSimStatusReply(status));
}

std::string ZunaChipLines()
{
    std::string lines;
    for (int slot = 0; slot < kZunaSlotCount; ++slot) {
        QbSimChip chip;
        chip.hasLogo = true;
        // Slot 1 gets a different logo text, so only its chip reads as another make.
        chip.logo = slot == 1 ? "REFILL-CO" : "TORVA";
        lines += QbSimChipReplyLine("0x10000005", slot, QbSimChipReply(chip), false);
    }
    return lines;
}
