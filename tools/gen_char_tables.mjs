// Builds the compiled-in character property tables from the Unicode 5.1 data of the npm package
// @unicode/unicode-5.1.0 (install it with `npm install` in this folder).
//
//   node tools/gen_char_tables.mjs
//
// writes src/core/char_tables.inc (the tables) and tests/core/data/char_properties_ucd51.inc (the
// 5.1 data in plain run lists, against which the tests check every BMP code point). Running it
// again on the same data reproduces both files byte for byte.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const KRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const KTablesFile = path.join(KRoot, 'src/core/char_tables.inc');
const KCheckFile = path.join(KRoot, 'tests/core/data/char_properties_ucd51.inc');
const KData = '@unicode/unicode-5.1.0';

// General categories in the order of their CharCategory bits (bit 1 << index).
const KCategories =
    [
    ['Lu', 'Uppercase_Letter'], ['Ll', 'Lowercase_Letter'], ['Lt', 'Titlecase_Letter'],
    ['Lm', 'Modifier_Letter'], ['Lo', 'Other_Letter'],
    ['Mn', 'Nonspacing_Mark'], ['Mc', 'Spacing_Mark'], ['Me', 'Enclosing_Mark'],
    ['Nd', 'Decimal_Number'], ['Nl', 'Letter_Number'], ['No', 'Other_Number'],
    ['Pc', 'Connector_Punctuation'], ['Pd', 'Dash_Punctuation'], ['Ps', 'Open_Punctuation'],
    ['Pe', 'Close_Punctuation'], ['Pi', 'Initial_Punctuation'], ['Pf', 'Final_Punctuation'],
    ['Po', 'Other_Punctuation'],
    ['Sm', 'Math_Symbol'], ['Sc', 'Currency_Symbol'], ['Sk', 'Modifier_Symbol'], ['So', 'Other_Symbol'],
    ['Zs', 'Space_Separator'], ['Zl', 'Line_Separator'], ['Zp', 'Paragraph_Separator'],
    ['Cc', 'Control'], ['Cf', 'Format'], ['Cs', 'Surrogate'], ['Co', 'Private_Use'], ['Cn', 'Unassigned']
    ];

// Bidirectional classes in the order of their BidiClass bits.
const KBidiClasses =
    [
    ['L', 'Left_To_Right'], ['LRE', 'Left_To_Right_Embedding'], ['LRO', 'Left_To_Right_Override'],
    ['R', 'Right_To_Left'], ['AL', 'Arabic_Letter'], ['RLE', 'Right_To_Left_Embedding'],
    ['RLO', 'Right_To_Left_Override'], ['PDF', 'Pop_Directional_Format'], ['EN', 'European_Number'],
    ['ES', 'European_Separator'], ['ET', 'European_Terminator'], ['AN', 'Arabic_Number'],
    ['CS', 'Common_Separator'], ['NSM', 'Nonspacing_Mark'], ['BN', 'Boundary_Neutral'],
    ['B', 'Paragraph_Separator'], ['S', 'Segment_Separator'], ['WS', 'White_Space'], ['ON', 'Other_Neutral']
    ];

const KCn = 29;
const KLt = 2;
const KON = 18;
const KLowerCaseFlag = 0x40000000;
const KPlainRecords = KCategories.length;
const KUnassignedRecord = KPlainRecords;
const KBmpSize = 0x10000;

// The accent table covers U+00C0 to U+017F. Letters without a canonical decomposition either have
// a base letter of their own here or stay as they are.
const KAccentFirst = 0xC0;
const KAccentLast = 0x17F;
const KAccentSpecial = new Map(
    [
    ['Æ', 'A'], ['æ', 'a'], ['Ð', 'D'], ['ð', 'd'], ['Ø', 'O'], ['ø', 'o'], ['Đ', 'D'], ['đ', 'd'],
    ['Ħ', 'H'], ['ħ', 'h'], ['ı', 'i'], ['Ŀ', 'L'], ['ŀ', 'l'], ['Ł', 'L'], ['ł', 'l'], ['ŉ', 'n'],
    ['Ŋ', 'N'], ['ŋ', 'n'], ['Ŧ', 'T'], ['ŧ', 't'], ['ſ', 's'],
    ['×', '×'], ['÷', '÷'], ['Þ', 'Þ'], ['þ', 'þ'], ['ß', 'ß'], ['Ĳ', 'Ĳ'], ['ĳ', 'ĳ'], ['ĸ', 'ĸ'],
    ['Œ', 'Œ'], ['œ', 'œ']
    ].map(([from, to]) => [from.codePointAt(0), to.codePointAt(0)]));

function Fail(message)
    {
    console.error(`gen_char_tables: ${message}`);
    process.exit(1);
    }

function Hex(value, digits = 4)
    {
    return '0x' + value.toString(16).toUpperCase().padStart(digits, '0');
    }

async function CodePoints(property, name)
    {
    const module = await import(`${KData}/${property}/${name}/code-points.mjs`);
    return module.default.filter((c) => c < KBmpSize);
    }

async function LoadData()
    {
    const category = new Int8Array(KBmpSize).fill(-1);
    for (const [index, [, name]] of KCategories.entries())
        for (const c of await CodePoints('General_Category', name))
            {
            if (category[c] >= 0)
                Fail(`U+${Hex(c)} has two general categories`);
            category[c] = index;
            }
    const bidi = new Int8Array(KBmpSize).fill(-1);
    for (const [index, [, name]] of KBidiClasses.entries())
        for (const c of await CodePoints('Bidi_Class', name))
            {
            if (bidi[c] >= 0)
                Fail(`U+${Hex(c)} has two bidi classes`);
            bidi[c] = index;
            }
    for (let c = 0; c < KBmpSize; c++)
        {
        if (category[c] < 0)
            Fail(`U+${Hex(c)} has no general category`);
        // UnicodeData gives no class for unassigned code points: they are all ON here.
        if (category[c] === KCn)
            {
            if (bidi[c] >= 0)
                Fail(`unassigned U+${Hex(c)} has a bidi class`);
            bidi[c] = KON;
            }
        else if (bidi[c] < 0)
            Fail(`U+${Hex(c)} has no bidi class`);
        }

    const CaseMap = async (name) =>
        new Map([...(await import(`${KData}/Simple_Case_Mapping/${name}/code-points.mjs`)).default]
            .filter(([c]) => c < KBmpSize));
    const lower = await CaseMap('Lowercase');
    const upper = await CaseMap('Uppercase');
    const title = await CaseMap('Titlecase');
    const mirror = new Map();
    for (const [c, glyph] of (await import(`${KData}/Bidi_Mirroring_Glyph/index.mjs`)).default)
        if (c < KBmpSize)
            mirror.set(c, typeof glyph === 'string' ? glyph.codePointAt(0) : glyph);
    for (const m of [lower, upper, title, mirror])
        for (const [c, to] of m)
            if (to >= KBmpSize)
                Fail(`U+${Hex(c)} maps outside the BMP`);
    return { category, bidi, lower, upper, title, mirror };
    }

// One record per code point: [category word, case delta, bidi bit, mirror delta].
function BuildRecords(data)
    {
    const records = [];
    const recordIndex = new Map();
    const Add = (record) =>
        {
        const key = record.join(',');
        if (!recordIndex.has(key))
            {
            recordIndex.set(key, records.length);
            records.push(record);
            }
        return recordIndex.get(key);
        };
    for (let i = 0; i < KPlainRecords; i++)
        Add([2 ** i, 0, 1, 0]);
    Add([2 ** KCn, 0, 2 ** KON, 0]);

    const index = new Uint8Array(KBmpSize);
    for (let c = 0; c < KBmpSize; c++)
        {
        let word = 2 ** data.category[c];
        let delta = 0;
        const lower = data.lower.get(c);
        const upper = data.upper.get(c);
        if (lower !== undefined && upper !== undefined)
            {
            // The title-case digraphs: their case is worked out in code from the plain Lt record.
            if (data.category[c] !== KLt || lower !== c + 1 || upper !== c - 1 || c > 0x1F2)
                Fail(`U+${Hex(c)} has both case mappings but is no title-case digraph`);
            }
        else if (lower !== undefined)
            {
            word += KLowerCaseFlag;
            delta = lower - c;
            }
        else if (upper !== undefined)
            delta = c - upper;
        const mirror = data.mirror.get(c);
        const r = Add([word, delta, 2 ** data.bidi[c], mirror === undefined ? 0 : mirror - c]);
        if (r > 255)
            Fail('more than 256 distinct records');
        index[c] = r;
        }
    return { records, index };
    }

function IndexOf(haystack, haystackLength, needle)
    {
    outer:
    for (let start = 0; start + needle.length <= haystackLength; start++)
        {
        for (let i = 0; i < needle.length; i++)
            if (haystack[start + i] !== needle[i])
                continue outer;
        return start;
        }
    return -1;
    }

// Stage 2 holds the 256-entry windows of record indexes. A window that already occurs anywhere in
// what has been laid out is shared; otherwise it is appended, overlapping the longest tail of the
// layout that equals its beginning.
function BuildStages(index)
    {
    const stage2 = new Uint8Array(KBmpSize);
    let length = 0;
    const stage1 = new Array(256);
    for (let high = 0; high < 256; high++)
        {
        const window = index.subarray(high * 256, high * 256 + 256);
        let offset = IndexOf(stage2, length, window);
        if (offset < 0)
            {
            let overlap = Math.min(255, length);
            while (overlap > 0 && IndexOf(stage2.subarray(length - overlap, length), overlap,
                                          window.subarray(0, overlap)) !== 0)
                overlap--;
            offset = length - overlap;
            stage2.set(window.subarray(overlap), length);
            length += 256 - overlap;
            }
        if (offset > 0xFFFF)
            Fail('stage 2 outgrows 16-bit offsets');
        stage1[high] = offset;
        }
    const packed = stage2.slice(0, length);
    for (let c = 0; c < KBmpSize; c++)
        if (packed[stage1[c >> 8] + (c & 0xFF)] !== index[c])
            Fail(`stage tables give a wrong record for U+${Hex(c)}`);
    return { stage1, stage2: packed };
    }

function BuildAccentTable()
    {
    const table = [];
    for (let c = KAccentFirst; c <= KAccentLast; c++)
        {
        let base = KAccentSpecial.get(c);
        if (base === undefined)
            {
            const nfd = String.fromCodePoint(c).normalize('NFD');
            const marks = nfd.slice(1);
            if (nfd.length < 2 || nfd.charCodeAt(0) >= 0x80 || !/^[\u0300-\u036F]+$/.test(marks))
                Fail(`U+${Hex(c)} has no base letter of its own`);
            base = nfd.charCodeAt(0);
            }
        table.push(base);
        }
    return table;
    }

function NumberLines(values, perLine, format, indent = '    ')
    {
    const lines = [];
    for (let i = 0; i < values.length; i += perLine)
        lines.push(indent + values.slice(i, i + perLine).map(format).join(', ') + ',');
    return lines;
    }

function TablesText(records, stage1, stage2, accents)
    {
    const out = [];
    out.push(
        '// Generated by `node tools/gen_char_tables.mjs` from the Unicode 5.1 data of the npm package',
        `// ${KData}: do not edit.`,
        '//',
        '// The record of code point c is KCharRecords[KCharStage2[KCharStage1[c >> 8] + (c & 0xFF)]].',
        '// Records 0 to 29 are the plain records of the general categories in bit order, record 30 that',
        '// of unassigned code points; the rest are the other combinations that occur.',
        '',
        `constexpr uint16_t KCharStage1[256] =`,
        '    {');
    out.push(...NumberLines(stage1, 8, (v) => Hex(v)));
    out.push('    };', '', `constexpr uint8_t KCharStage2[${stage2.length}] =`, '    {');
    for (let i = 0; i < stage2.length; i += 16)
        out.push(`    /* ${Hex(i)} */ ` +
                 [...stage2.subarray(i, i + 16)].map((v) => String(v).padStart(3)).join(', ') + ',');
    out.push('    };', '', `constexpr CharRecord KCharRecords[${records.length}] =`, '    {');
    const categoryName = (word) => KCategories[Math.log2(word & ~KLowerCaseFlag)][0];
    const bidiName = (bit) => KBidiClasses[Math.log2(bit)][0];
    for (const [i, [word, delta, bidi, mirror]] of records.entries())
        out.push(`    { ${Hex(word, 8)}, ${String(delta).padStart(6)}, ${Hex(bidi, 5)}, ${String(mirror).padStart(5)} },` +
                 `  // ${String(i).padStart(3)} ${categoryName(word)} ${bidiName(bidi)}`);
    out.push('    };', '',
             `// The base letters of U+00C0 to U+017F.`,
             `constexpr uint16_t KAccentStripped[${accents.length}] =`, '    {');
    out.push(...NumberLines(accents, 8, (v) => Hex(v)));
    out.push('    };', '');
    return out.join('\n');
    }

// Each list holds runs: a run starts at a code point and lasts up to the start of the next one.
function Runs(values)
    {
    const runs = [];
    for (let c = 0; c < values.length; c++)
        if (c === 0 || values[c] !== values[c - 1])
            runs.push(c, values[c]);
    return runs;
    }

function CheckText(data)
    {
    const pairs = (map) => [...map].sort((a, b) => a[0] - b[0]).flat();
    const out = [];
    out.push(
        '// Generated by `node tools/gen_char_tables.mjs` from the Unicode 5.1 data of the npm package',
        `// ${KData}: do not edit.`,
        '//',
        '// Every BMP code point, in plain lists. Category and bidi runs: pairs of first code point and',
        '// bit index, a run lasting up to the next pair. Mappings: pairs of code point and simple',
        '// mapping, for the code points that have one.',
        '');
    const list = (name, values) =>
        {
        out.push(`constexpr int ${name}[] =`, '    {');
        out.push(...NumberLines(values, 16, String));
        out.push('    };', '');
        };
    list('KUcdCategoryRuns', Runs(data.category));
    list('KUcdBidiRuns', Runs(data.bidi));
    list('KUcdLowerCase', pairs(data.lower));
    list('KUcdUpperCase', pairs(data.upper));
    list('KUcdTitleCase', pairs(data.title));
    list('KUcdMirror', pairs(data.mirror));
    return out.join('\n');
    }

const data = await LoadData();
const { records, index } = BuildRecords(data);
const { stage1, stage2 } = BuildStages(index);
const accents = BuildAccentTable();
fs.writeFileSync(KTablesFile, TablesText(records, stage1, stage2, accents));
fs.mkdirSync(path.dirname(KCheckFile), { recursive: true });
fs.writeFileSync(KCheckFile, CheckText(data));
console.log(`${records.length} records, stage 2 ${stage2.length} bytes, ` +
            `tables ${512 + stage2.length + 16 * records.length + 2 * accents.length} bytes`);
