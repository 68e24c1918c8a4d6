/*
 * Converts between X11 keysyms and the channels' virtual key codes through one fixed table of 62
 * pairs. The table is scanned linearly in both directions. A value absent from the table gives the
 * sentinel the header names.
 */
#include "host/linux/mac_key_codes.h"

#include <X11/keysym.h>
#include <array>
#include <utility>

namespace host {
namespace {

// Only lowercase letter keysyms are listed, so an uppercase keysym such as XK_A maps to -1. Each
// keysym and each code appears once, so both lookups are unambiguous.
constexpr std::array<std::pair<unsigned long, int>, 62> keys{{
    {XK_a, 0},          {XK_s, 1},           {XK_d, 2},         {XK_f, 3},          {XK_h, 4},
    {XK_g, 5},          {XK_z, 6},           {XK_x, 7},         {XK_c, 8},          {XK_v, 9},
    {XK_b, 11},         {XK_q, 12},          {XK_w, 13},        {XK_e, 14},         {XK_r, 15},
    {XK_y, 16},         {XK_t, 17},          {XK_1, 18},        {XK_2, 19},         {XK_3, 20},
    {XK_4, 21},         {XK_6, 22},          {XK_5, 23},        {XK_equal, 24},     {XK_9, 25},
    {XK_7, 26},         {XK_minus, 27},      {XK_8, 28},        {XK_0, 29},         {XK_bracketright, 30},
    {XK_o, 31},         {XK_u, 32},          {XK_bracketleft, 33}, {XK_i, 34},      {XK_p, 35},
    {XK_Return, 36},    {XK_l, 37},          {XK_j, 38},        {XK_apostrophe, 39}, {XK_k, 40},
    {XK_semicolon, 41}, {XK_backslash, 42},  {XK_comma, 43},    {XK_slash, 44},     {XK_n, 45},
    {XK_m, 46},         {XK_period, 47},     {XK_Tab, 48},      {XK_space, 49},     {XK_grave, 50},
    {XK_BackSpace, 51}, {XK_Escape, 53},     {XK_F1, 122},      {XK_F2, 120},       {XK_F3, 99},
    {XK_F4, 118},       {XK_F5, 96},         {XK_F6, 97},       {XK_F7, 98},        {XK_F8, 100},
    {XK_F9, 101},       {XK_F10, 109},
}};

}

int virtualKeyCodeOf(unsigned long keysym)
{
    for (const auto &[sym, code] : keys)
        if (sym == keysym)
            return code;
    // For example, virtualKeyCodeOf(XK_Escape) returns 53, and keysymOf(10) returns 0 because no
    // pair holds code 10.
    return -1;
}

unsigned long keysymOf(int virtualKeyCode)
{
    for (const auto &[sym, code] : keys)
        if (code == virtualKeyCode)
            return sym;
    return 0;
}

}
