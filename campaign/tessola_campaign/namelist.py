"""Changing one value of a parameter-group file in place.

A campaign changes the base files (case file, mesh and wave descriptions) by editing their
text: only the value of one assignment is rewritten, so comments, order and every other value
stay exactly as the user wrote them. The files are read with tessola_post's reader of
parameter groups, the one every tool uses; its names are offered here too, so the campaign
modules find reading and editing in one place.
"""

from tessola_post.namelist import (MAX_FILE_CHARS, Assignment, Group, NamelistError,
                                   find_groups, is_boolean, is_number, parse, quote, rewrite)

__all__ = ["MAX_FILE_CHARS", "Assignment", "Group", "NamelistError", "find_groups",
           "is_boolean", "is_number", "parse", "quote", "set_value"]


def set_value(text: str, group_name: str, occurrence: int, key: str, index: int | None,
              value_text: str, name: str = "<text>") -> str:
    """Returns text with the value of KEY (entry `index` when given) of the group's
    `occurrence`-th appearance replaced by value_text.

    The key must be assigned in that group: a key the base file does not give could be a
    misspelling, and the tools would only find out later. An entry of a list may be replaced
    inside the list (``X = a, b, c``) or where it is given alone (``X(2) = b``).
    """
    groups = find_groups(parse(text, name), group_name)
    if len(groups) < occurrence:
        if not groups:
            raise NamelistError(f"{name} has no group &{group_name.upper()}")
        raise NamelistError(f"{name} has {len(groups)} group(s) &{group_name.upper()}, "
                            f"not {occurrence}")
    g = groups[occurrence - 1]
    if index is not None:
        single = g.find(key, index)
        if single is not None:
            return rewrite(text, [(single, [value_text])])
    a = g.find(key)
    if a is None:
        raise NamelistError(f"{name}: group &{g.name} gives no key {key.upper()}")
    if index is None:
        return rewrite(text, [(a, [value_text])])
    entries = a.expanded()
    base = a.index or 1
    k = index - base
    if k < 0 or k >= len(entries):
        raise NamelistError(f"{name}: group &{g.name}: {key.upper()} has no entry {index} "
                            f"(it gives {len(entries)})")
    entries[k] = value_text
    return rewrite(text, [(a, entries)])
