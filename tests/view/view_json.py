"""The names and shapes of kr_view's JSON document, checked member by
member: every object has exactly its names, every value its type and range."""

READABILITY_NAMES = {"pairs", "worst_contrast", "readable_pairs"}
COLOR_FILE_NAMES = {"path", "data_name", "source_name", "palette", "attributes",
                    "problem"} | READABILITY_NAMES
COLLECTION_NAMES = {"file", "layout", "pending", "records_in_file", "records_drawn", "records"}
RECORD_NAMES = {"number", "data_name", "palette", "attributes", "problem"} | READABILITY_NAMES


def _check_values(where, item, problems):
    palette = item["palette"]
    if not isinstance(palette, list) or len(palette) != 15:
        problems.append(f"{where}: palette is not 15 lines")
    else:
        for line in palette:
            if not isinstance(line, list) or len(line) != 3 or not all(
                    v is None or (type(v) is int and 0 <= v <= 15) for v in line):
                problems.append(f"{where}: palette line {line!r}")
    attributes = item["attributes"]
    if not isinstance(attributes, list) or len(attributes) != 16 or not all(
            v is None or (type(v) is int and 0 <= v <= 7) for v in attributes):
        problems.append(f"{where}: attributes {attributes!r}")
    if item["problem"] is not None and not (isinstance(item["problem"], str) and item["problem"]):
        problems.append(f"{where}: problem {item['problem']!r}")
    damaged = item["problem"] is not None
    unread = any(v is None for line in palette for v in line) or None in attributes
    if unread and not damaged:
        problems.append(f"{where}: unread values without a problem")
    _check_readability(where, item, problems)


def _check_readability(where, item, problems):
    """Each pair is two attribute values in order, its contrast known when
    its colors are; the worst is the lowest of those known."""
    pairs = item["pairs"]
    if not isinstance(pairs, list) or len(pairs) != 8:
        problems.append(f"{where}: pairs {pairs!r}")
        return
    known = []
    for index, pair in enumerate(pairs):
        if not isinstance(pair, dict) or set(pair) != {"foreground", "background", "contrast"}:
            problems.append(f"{where}: pair {pair!r}")
            continue
        if [pair["foreground"], pair["background"]] != item["attributes"][2 * index:2 * index + 2]:
            problems.append(f"{where}: pair {index + 1} is not attributes {2 * index + 1} and "
                            f"{2 * index + 2}")
        contrast = pair["contrast"]
        if contrast is not None:
            if type(contrast) not in (int, float) or not 1 <= contrast <= 21:
                problems.append(f"{where}: contrast {contrast!r}")
            else:
                known.append(contrast)
    if item["worst_contrast"] != (min(known) if known else None):
        problems.append(f"{where}: worst_contrast {item['worst_contrast']!r}, pairs {known}")
    readable = item["readable_pairs"]
    if type(readable) is not int or not 0 <= readable <= len(known):
        problems.append(f"{where}: readable_pairs {readable!r}")


def _check_name(where, value, problems):
    if value is None:
        return
    if not isinstance(value, str) or value != value.rstrip(" ") or "\n" in value or "\r" in value:
        problems.append(f"{where}: name {value!r}")


def schema_problems(document, filtered=False):
    """What in `document` does not match the schema; empty when it does.
    `filtered`: records were left out (--readable), so they need not be
    all the file holds, but come in order."""
    problems = []
    if not isinstance(document, dict) or set(document) != {"color_file", "collections"}:
        return [f"top level names: {sorted(document) if isinstance(document, dict) else document!r}"]
    color_file = document["color_file"]
    if color_file is not None:
        if set(color_file) != COLOR_FILE_NAMES:
            problems.append(f"color_file names: {sorted(color_file)}")
        else:
            if not isinstance(color_file["path"], str):
                problems.append("color_file: path")
            _check_name("color_file data_name", color_file["data_name"], problems)
            _check_name("color_file source_name", color_file["source_name"], problems)
            _check_values("color_file", color_file, problems)
    if not isinstance(document["collections"], list):
        return problems + ["collections is not a list"]
    for collection in document["collections"]:
        if set(collection) != COLLECTION_NAMES:
            problems.append(f"collection names: {sorted(collection)}")
            continue
        where = collection["file"]
        if not isinstance(where, str) or "/" in where:
            problems.append(f"collection file {where!r}")
        if collection["layout"] not in ("current", "headerless"):
            problems.append(f"{where}: layout {collection['layout']!r}")
        if type(collection["pending"]) is not bool:
            problems.append(f"{where}: pending {collection['pending']!r}")
        counts = [collection["records_in_file"], collection["records_drawn"]]
        if not all(type(count) is int and count >= 0 for count in counts):
            problems.append(f"{where}: record counts {counts!r}")
            continue
        # As many records as the file holds or a draw counts; a count of 0
        # still draws the first, and none past the count is ever drawn.
        if not filtered and len(collection["records"]) != max(counts):
            problems.append(f"{where}: {len(collection['records'])} records for counts {counts}")
        for record in collection["records"][max(collection["records_drawn"], 1):]:
            if not str(record.get("problem")).startswith("never drawn: "):
                problems.append(f"{where} {record.get('number')}: past the count, "
                                f"problem {record.get('problem')!r}")
        for index, record in enumerate(collection["records"]):
            if set(record) != RECORD_NAMES:
                problems.append(f"{where} record names: {sorted(record)}")
                continue
            if filtered:
                index = record["number"] - 1
            elif record["number"] != index + 1:
                problems.append(f"{where}: record number {record['number']!r} at {index + 1}")
            _check_name(f"{where} {index + 1} data_name", record["data_name"], problems)
            _check_values(f"{where} {index + 1}", record, problems)
    return problems
