#!/usr/bin/env python3
"""Checks a manifest against a JSON schema, with Python's standard library
alone:

    manifest_check.py SCHEMA.json MANIFEST.(json|yaml)

A YAML manifest is read as the release writes them (release.py): block
mappings and sequences, each scalar a JSON string, number or boolean on the
line of its key or dash; anything else in it is an error, as is a keyword
of the schema this checker does not know. Prints each fault, with where it
is, and exits 1; exits 0 on none."""
import datetime
import json
import re
import sys
import urllib.parse


class Unreadable(Exception):
    pass


def read_yaml(text):
    lines = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        indent = len(line) - len(line.lstrip(" "))
        lines.append((number, indent, line.strip()))

    def value(number, text):
        try:
            return json.loads(text)
        except ValueError:
            raise Unreadable(f"line {number}: '{text}' is no JSON scalar")

    def block(at, indent):
        """The mapping or sequence whose lines start at lines[at], at this
        indent; returns it and the index after it."""
        if lines[at][2].startswith("- "):
            items = []
            while at < len(lines) and lines[at][1] == indent and lines[at][2].startswith("- "):
                number, _, text = lines[at]
                rest = text[2:]
                if re.match(r"^[A-Za-z0-9_]+:( |$)", rest):
                    # A mapping begun on the dash's line: its keys at the
                    # indent after "- ".
                    lines[at] = (number, indent + 2, rest)
                    item, at = mapping(at, indent + 2)
                else:
                    item, at = value(number, rest), at + 1
                items.append(item)
            return items, at
        return mapping(at, indent)

    def mapping(at, indent):
        result = {}
        while at < len(lines) and lines[at][1] == indent and not lines[at][2].startswith("- "):
            number, _, text = lines[at]
            match = re.match(r"^([A-Za-z0-9_]+):(?: (.*))?$", text)
            if not match:
                raise Unreadable(f"line {number}: '{text}' is no 'key: value'")
            key, rest = match.groups()
            if key in result:
                raise Unreadable(f"line {number}: {key} twice")
            if rest is not None:
                result[key], at = value(number, rest), at + 1
            else:
                at += 1
                if at >= len(lines) or lines[at][1] < indent or (lines[at][1] == indent and not lines[at][2].startswith("- ")):
                    raise Unreadable(f"line {number}: {key} has no value")
                result[key], at = block(at, lines[at][1])
        if at < len(lines) and lines[at][1] > indent:
            raise Unreadable(f"line {lines[at][0]}: indented where nothing can be")
        return result, at

    if not lines:
        raise Unreadable("empty")
    document, at = block(0, lines[0][1])
    if at != len(lines):
        raise Unreadable(f"line {lines[at][0]}: outside the document")
    return document


IGNORED = {"$id", "$schema", "$defs", "definitions", "description", "default", "title", "examples"}
TYPES = {
    "string": lambda v: isinstance(v, str),
    "integer": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
    "boolean": lambda v: isinstance(v, bool),
    "object": lambda v: isinstance(v, dict),
    "array": lambda v: isinstance(v, list),
    "null": lambda v: v is None,
}


def format_ok(name, value):
    if not isinstance(value, str):
        return True
    if name == "date":
        try:
            datetime.date.fromisoformat(value)
            return re.fullmatch(r"\d{4}-\d{2}-\d{2}", value) is not None
        except ValueError:
            return False
    if name == "uri":
        parts = urllib.parse.urlsplit(value)
        return bool(parts.scheme) and (bool(parts.netloc) or bool(parts.path)) and " " not in value
    if name == "regex":
        try:
            re.compile(value)
            return True
        except re.error:
            return False
    return name == "long"


class Checker:
    def __init__(self, root):
        self.root = root

    def resolve(self, ref):
        if not ref.startswith("#/"):
            raise SystemExit(f"manifest_check.py: a reference outside the schema: {ref}")
        node = self.root
        for part in ref[2:].split("/"):
            node = node[part]
        return node

    def faults(self, schema, value, where):
        found = []
        for keyword, rule in schema.items():
            if keyword in IGNORED:
                continue
            check = getattr(self, "k_" + keyword.replace("$", "dollar_"), None)
            if check is None:
                raise SystemExit(f"manifest_check.py: the schema's keyword '{keyword}' is not known here")
            found += check(rule, value, where, schema)
        return found

    def k_dollar_ref(self, rule, value, where, _):
        return self.faults(self.resolve(rule), value, where)

    def k_type(self, rule, value, where, _):
        kinds = rule if isinstance(rule, list) else [rule]
        return [] if any(TYPES[kind](value) for kind in kinds) else [f"{where}: {value!r} is not of type {rule}"]

    def k_enum(self, rule, value, where, _):
        return [] if value in rule else [f"{where}: {value!r} is none of {rule}"]

    def k_const(self, rule, value, where, _):
        return [] if value == rule else [f"{where}: {value!r} is not {rule!r}"]

    def k_pattern(self, rule, value, where, _):
        if isinstance(value, str) and re.search(rule, value) is None:
            return [f"{where}: {value!r} does not match {rule}"]
        return []

    def k_minLength(self, rule, value, where, _):
        return [f"{where}: shorter than {rule}"] if isinstance(value, str) and len(value) < rule else []

    def k_maxLength(self, rule, value, where, _):
        return [f"{where}: longer than {rule}"] if isinstance(value, str) and len(value) > rule else []

    def k_minimum(self, rule, value, where, _):
        return [f"{where}: below {rule}"] if TYPES["number"](value) and value < rule else []

    def k_maximum(self, rule, value, where, _):
        return [f"{where}: above {rule}"] if TYPES["number"](value) and value > rule else []

    def k_format(self, rule, value, where, _):
        return [] if format_ok(rule, value) else [f"{where}: {value!r} is no {rule}"]

    def k_required(self, rule, value, where, _):
        return [f"{where}: {key} is missing" for key in rule if isinstance(value, dict) and key not in value]

    def k_properties(self, rule, value, where, _):
        if not isinstance(value, dict):
            return []
        found = []
        for key, item in value.items():
            if key in rule:
                found += self.faults(rule[key], item, f"{where}.{key}")
        return found

    def k_patternProperties(self, rule, value, where, _):
        if not isinstance(value, dict):
            return []
        found = []
        for key, item in value.items():
            for pattern, schema in rule.items():
                if re.search(pattern, key):
                    found += self.faults(schema, item, f"{where}.{key}")
        return found

    def k_additionalProperties(self, rule, value, where, schema):
        if not isinstance(value, dict):
            return []
        found = []
        for key, item in value.items():
            if key in schema.get("properties", {}):
                continue
            if any(re.search(pattern, key) for pattern in schema.get("patternProperties", {})):
                continue
            if rule is False:
                found.append(f"{where}: {key} is not allowed")
            elif isinstance(rule, dict):
                found += self.faults(rule, item, f"{where}.{key}")
        return found

    def k_items(self, rule, value, where, _):
        if not isinstance(value, list):
            return []
        found = []
        for index, item in enumerate(value):
            found += self.faults(rule, item, f"{where}[{index}]")
        return found

    def k_minItems(self, rule, value, where, _):
        return [f"{where}: fewer than {rule} items"] if isinstance(value, list) and len(value) < rule else []

    def k_maxItems(self, rule, value, where, _):
        return [f"{where}: more than {rule} items"] if isinstance(value, list) and len(value) > rule else []

    def k_uniqueItems(self, rule, value, where, _):
        if rule and isinstance(value, list):
            seen = [json.dumps(item, sort_keys=True) for item in value]
            if len(set(seen)) != len(seen):
                return [f"{where}: items repeated"]
        return []

    def k_anyOf(self, rule, value, where, _):
        if any(not self.faults(schema, value, where) for schema in rule):
            return []
        return [f"{where}: matches none of anyOf"]

    def k_oneOf(self, rule, value, where, _):
        matching = sum(1 for schema in rule if not self.faults(schema, value, where))
        return [] if matching == 1 else [f"{where}: matches {matching} of oneOf, not one"]

    def k_allOf(self, rule, value, where, _):
        found = []
        for schema in rule:
            found += self.faults(schema, value, where)
        return found

    def k_not(self, rule, value, where, _):
        return [f"{where}: matches what it must not"] if not self.faults(rule, value, where) else []


def main():
    schema_path, manifest_path = sys.argv[1:]
    with open(schema_path, encoding="utf-8") as source:
        schema = json.load(source)
    with open(manifest_path, encoding="utf-8") as source:
        text = source.read()
    try:
        manifest = json.loads(text) if manifest_path.endswith(".json") else read_yaml(text)
    except (Unreadable, ValueError) as fault:
        print(f"{manifest_path}: unreadable: {fault}")
        return 1
    faults = Checker(schema).faults(schema, manifest, "$")
    for fault in faults:
        print(f"{manifest_path}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
