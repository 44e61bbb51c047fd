"""The console texts of kr_tints as the tests expect them, in Shift-JIS:
the banners, the help pages, the error messages and the reports.

The program's console text is Shift-JIS.  Characters that have look-alikes
are pinned to fixed bytes here instead of trusting a codec's mapping.
"""

PINNED = {
    "\u301c": b"\x81\x60",  # wave dash
    "\uff5e": b"\x81\x60",  # fullwidth tilde, the same character on screen
    "\uff12": b"\x82\x51",  # fullwidth digit two
    "\u3000": b"\x81\x40",  # ideographic space
    "\u300c": b"\x81\x75",  # left corner bracket
    "\u300d": b"\x81\x76",  # right corner bracket
    "\\": b"\x5c",
}


def sjis(text: str) -> bytes:
    if text.isascii():
        return text.encode("ascii")  # every ASCII character is its own byte
    out = bytearray()
    for ch in text:
        if ch in PINNED:
            out += PINNED[ch]
            continue
        code = ord(ch)
        encoded = ch.encode("cp932")
        if code < 0x80:
            assert encoded == bytes([code]), ch
        elif 0xFF61 <= code <= 0xFF9F:  # half-width katakana stay one byte
            assert len(encoded) == 1 and 0xA1 <= encoded[0] <= 0xDF, ch
        else:
            assert len(encoded) == 2 and encoded[0] >= 0x81, ch
        out += encoded
    return bytes(out)


NOTICE = "  Free to use, copy and change. No warranty.\n"

FULL_BANNER = sjis(
    "\x1b[2J"
    "            KR_TINTS.EXE Ver4.0    Random Color Selector for Kairo \n"
    + NOTICE
    + "-" * 78 + "\n")

TITLE = sjis(
    "  KR_TINTS.EXE Ver4.0  Random Color Selector for Kairo\n"
    + NOTICE
    + "-" * 57 + "\n\n")

HOW_TO = sjis(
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
    "                 記入例 : KR_TINTS /RN B:\\KR\\COLOR\n\n")

FORMAT = sjis(
    "  <<書\u3000式>>\n"
    "    KR_TINTS [/Com] {Path}\n\n"
    "  <<ｵﾌﾟｼｮﾝ>>\n"
    "    [/Com]: /RN,/RS = ｶﾗｰﾗﾝﾀﾞﾑｾﾚｸﾄﾓｰﾄﾞ\n\n"
    "            /GN,/GS = 神の思し召しﾓｰﾄﾞ\n\n"
    "            /XNn,/XSn = /R と /G の両ﾓｰﾄﾞをﾗﾝﾀﾞﾑに選択\n"
    "                        n は /G の確率で 1〜9 の値  ﾃﾞﾌｫﾙﾄ=3\n\n"
    "            /FN,/FS = 神の思し召しｶﾗｰを.COLﾌｧｲﾙに収納\n\n"
    "            /H ,/?  = 簡単な説明\n\n"
    "    {Path}: KR_COLOR.DAT が存在するﾊﾟｽ\n\n"
    "           記入例 : KR_TINTS /RN B:\\KR\\COLOR\n\n")

DIVINE = "神の思し召し"
DIVINE_SJIS = sjis(DIVINE)

CHOSE_R = sjis("  /R ﾓｰﾄﾞが選ばれました。\n\n")
CHOSE_G = sjis("  /G ﾓｰﾄﾞが選ばれました。\n\n")

_ERRORS = {
    1: "パラメータに誤りがあります。\n",
    2: "KR_DATA.DAT が見つかりません。\n",
    3: ".COL ファイルがありません。\n",
    4: "%s をこれ以上作成できません。\n",
    5: "%s をオープンできませんでした。\n",
    6: "KR_COLOR.DAT をオープンできませんでした。\n",
    7: "このカラーは「神の思し召し」ではありません。\n",
    8: "「神の思し召し」モードの割合が正しくありません。\n",
    9: "KR_DATA.DAT に正しい KR_HUE の行がありません。\n",
    10: "%s のカラーデータが不完全です。\n",
    11: "%s に書き込めませんでした。\n",
    12: "%s を %s にリネームできませんでした。\n",
    13: "カラーディレクトリを読めませんでした。\n",
    14: "カラーディレクトリは他の KR_TINTS が使用中です。\n",
}


def error(code: int, *names: str) -> bytes:
    text = _ERRORS[code]
    assert text.count("%s") == len(names), code
    for name in names:
        text = text.replace("%s", name, 1)
    return sjis(text)


def report(source: bytes, data_name: bytes) -> bytes:
    """Result report of random-select and divine-will mode; the data name
    carries its own line end."""
    return (sjis("  KR_COLOR.DAT を書き換えました。\n\n    ﾌｧｲﾙ名 = ") + source
            + b"\n" + sjis("    ﾃﾞｰﾀ名 = ") + data_name + b"\n")


def filing_report(data_name: str, source: str, count: int) -> bytes:
    return sjis("  神の思し召しカラーをファイルしました。\n\n"
                f"    ﾃﾞｰﾀ名 = {data_name}\n"
                f"    ﾌｧｲﾙ名 = {source}\n\n"
                f"    {source} の ｶﾗｰﾃﾞｰﾀ数 = {count}\n")


def rename_report(source: str, new_name: str) -> bytes:
    return sjis("\n  神の思し召しファイルをリネームしました。\n\n"
                f"    {source} → {new_name}\n")
