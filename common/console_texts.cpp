// The console texts, written here in UTF-8 and compiled to Shift-JIS
// (cmake/shift_jis_literals.cpp). Look-alikes that matter: 〜 is
// 0x81 0x60, ２ is 0x82 0x51, the gap in <<書　式>> is 0x81 0x40, and the
// half-width katakana stay single-byte.
#include "common/console_texts.h"

namespace texts {

#define KR_NOTICE_LINE "  Free to use, copy and change. No warranty.\n"

const char kFullBanner[] =
    "\x1b"
    "[2J"
    "            KR_TINTS.EXE Ver4.0    Random Color Selector for Kairo \n" KR_NOTICE_LINE
    "------------------------------------------------------------------------------\n";

const char kTitleHeader[] =
    "  KR_TINTS.EXE Ver4.0  Random Color Selector for Kairo\n" KR_NOTICE_LINE
    "---------------------------------------------------------\n\n";

const char kHowToScreen[] =
    "<<KR_TINTS.EXEの使い方>>\n"
    "(1) Kairoの自動カラーはOFFに設定。\n\n"
    "(2) KR.BATを起動させるバッチファイルまたはKR.BATの\"echo off\"の次の行に、下記\n"
    "   の書式を挿入。\n"
    "                 KR_TINTS [/Com] {Path}\n\n"
    "(3) コマンドラインオプション\n"
    "  [/Com]: /RN,/RS = ランダム セレクト モード\n"
    "          /GN,/GS = 神の思し召しモード\n"
    "          /XNn,/XSn = 上記２つのモードをランダムに選択。\n"
    "                      n = 1〜9 の値で、神の思し召しの確率。デフォルト= 3\n"
    "          /FN,/FS = 神の思し召しカラーデータを.COLファイルに収納。\n"
    "      * 各オプションの N,S の違い = KR_TINTS が返すコメントに N はヘッダ付き、\n"
    "                                    S はヘッダなし\n\n"
    "  {Path}: KR_COLOR.DATのパス名。KR_TINTSをKR_DATA.DATと同じディレクトリに置く\n"
    "         場合は省略可。\n"
    "                 記入例 : KR_TINTS /RN B:\\KR\\COLOR\n\n";

const char kFormatScreen[] =
    "  <<書　式>>\n"
    "    KR_TINTS [/Com] {Path}\n\n"
    "  <<ｵﾌﾟｼｮﾝ>>\n"
    "    [/Com]: /RN,/RS = ｶﾗｰﾗﾝﾀﾞﾑｾﾚｸﾄﾓｰﾄﾞ\n\n"
    "            /GN,/GS = 神の思し召しﾓｰﾄﾞ\n\n"
    "            /XNn,/XSn = /R と /G の両ﾓｰﾄﾞをﾗﾝﾀﾞﾑに選択\n"
    "                        n は /G の確率で 1〜9 の値  ﾃﾞﾌｫﾙﾄ=3\n\n"
    "            /FN,/FS = 神の思し召しｶﾗｰを.COLﾌｧｲﾙに収納\n\n"
    "            /H ,/?  = 簡単な説明\n\n"
    "    {Path}: KR_COLOR.DAT が存在するﾊﾟｽ\n\n"
    "           記入例 : KR_TINTS /RN B:\\KR\\COLOR\n\n";

const char kResultReport[] =
    "  KR_COLOR.DAT を書き換えました。\n\n"
    "    ﾌｧｲﾙ名 = %s\n"
    "    ﾃﾞｰﾀ名 = %s\n";

// One row per error: its code, the names its message takes, its message.
// The rows stand in the order of their codes, from 1.
constexpr Error kErrors[] = {
    {kBadParameters, ErrorNames::kNone, "パラメータに誤りがあります。\n"},
    {kNoDataFile, ErrorNames::kNone, "KR_DATA.DAT が見つかりません。\n"},
    {kNoCollectionFile, ErrorNames::kNone, ".COL ファイルがありません。\n"},
    {kNoMorePendingNames, ErrorNames::kSourceName, "%s をこれ以上作成できません。\n"},
    {kCannotOpenCollection, ErrorNames::kSourceName, "%s をオープンできませんでした。\n"},
    {kCannotOpenColorFile, ErrorNames::kNone, "KR_COLOR.DAT をオープンできませんでした。\n"},
    {kNotDivineWill, ErrorNames::kNone, "このカラーは「神の思し召し」ではありません。\n"},
    {kBadRatio, ErrorNames::kNone, "「神の思し召し」モードの割合が正しくありません。\n"},
    {kNoKeyLine, ErrorNames::kNone, "KR_DATA.DAT に正しい KR_HUE の行がありません。\n"},
    {kIncompleteRecord, ErrorNames::kSourceName, "%s のカラーデータが不完全です。\n"},
    {kWriteFailed, ErrorNames::kUnwrittenName, "%s に書き込めませんでした。\n"},
    {kRenameFailed, ErrorNames::kSourceAndNewName, "%s を %s にリネームできませんでした。\n"},
    {kUnreadableDirectory, ErrorNames::kNone, "カラーディレクトリを読めませんでした。\n"},
    {kDirectoryBusy, ErrorNames::kNone, "カラーディレクトリは他の KR_TINTS が使用中です。\n"},
};

constexpr int kErrorCount = sizeof kErrors / sizeof kErrors[0];

constexpr bool rows_in_code_order() {
  for (int i = 0; i < kErrorCount; ++i) {
    if (kErrors[i].code != i + 1) return false;
  }
  return true;
}
static_assert(rows_in_code_order(), "the row of code n is row n");

const Error& error_of(ErrorCode code) {
  return code >= 1 && code <= kErrorCount ? kErrors[code - 1] : kErrors[0];
}

const char kDivineWillSourceName[] = "神の思し召し";
const char kDivineWillSourceNameLine[] = "神の思し召し\n";

const char kChoseRandomSelect[] = "  /R ﾓｰﾄﾞが選ばれました。\n\n";
const char kChoseDivineWill[] = "  /G ﾓｰﾄﾞが選ばれました。\n\n";

const char kFilingReport[] =
    "  神の思し召しカラーをファイルしました。\n\n"
    "    ﾃﾞｰﾀ名 = %s\n"
    "    ﾌｧｲﾙ名 = %s\n\n"
    "    %s の ｶﾗｰﾃﾞｰﾀ数 = %d\n";

const char kRenameReport[] =
    "\n  神の思し召しファイルをリネームしました。\n\n"
    "    %s → %s\n";

}  // namespace texts
