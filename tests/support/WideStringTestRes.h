#pragma once
// String resources of WideStringTest. IDS_DIGITS_n holds n characters of the
// repeated digits "0123456789".
#define IDS_DIGITS_10 40010
#define IDS_DIGITS_511 40011
#define IDS_DIGITS_512 40012
#define IDS_DIGITS_600 40013
#define IDS_DIGITS_1000 40014
#define IDS_PAIR_FORMAT 40015
#define IDS_MISSING 40999
