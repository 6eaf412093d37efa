/*
 * Each element is one 32-bit key with the group in the high 16 bits and the element in the low 16.
 * A tag read as two 16-bit halves then compares with a single integer test, and tag >> 16 yields
 * its group. The 16-bit group constants at the end compare with that upper half alone.
 */
#pragma once
// The DICOM elements the parser acts on, as (group << 16) | element.

#include <cstdint>

namespace qrn {

// Group 0002 elements form the file meta information, which the DICOM standard encodes in explicit
// little-endian order whatever transfer syntax the rest of the file uses.
constexpr uint32_t Tag_Media_Storage_SOP_Class_UID = 0x00020002;
constexpr uint32_t Tag_Transfer_Syntax_UID = 0x00020010;
constexpr uint32_t Tag_Image_Type = 0x00080008;
constexpr uint32_t Tag_SOP_Class_UID = 0x00080016;
constexpr uint32_t Tag_Study_Date = 0x00080020;
constexpr uint32_t Tag_Modality = 0x00080060;
constexpr uint32_t Tag_Acquisition_Time = 0x00080032;
constexpr uint32_t Tag_Image_Time = 0x00080033;
constexpr uint32_t Tag_Study_Description = 0x00081030;
constexpr uint32_t Tag_Patient_Name = 0x00100010;
constexpr uint32_t Tag_Patient_ID = 0x00100020;
constexpr uint32_t Tag_Slice_Thickness = 0x00180050;
constexpr uint32_t Tag_KVP = 0x00180060;
constexpr uint32_t Tag_Repetition_Time = 0x00180080;
constexpr uint32_t Tag_Echo_Time = 0x00180081;
constexpr uint32_t Tag_Spacing_Between_Slices = 0x00180088;
constexpr uint32_t Tag_X_Ray_Tube_Current = 0x00181151;
constexpr uint32_t Tag_Acquisition_Matrix = 0x00181310;
constexpr uint32_t Tag_Siemens_Matrix = 0x00191220;
constexpr uint32_t Tag_Study_Instance_UID = 0x0020000D;
constexpr uint32_t Tag_Series_Instance_UID = 0x0020000E;
constexpr uint32_t Tag_Series_Number = 0x00200011;
constexpr uint32_t Tag_Acquisition_Number = 0x00200012;
constexpr uint32_t Tag_Image_Number = 0x00200013;
// Image Position holds three values (x, y, z) as DICOMdata::Position does. Image Orientation,
// below, holds six: the row and column direction cosines.
constexpr uint32_t Tag_Image_Position = 0x00200032;
constexpr uint32_t Tag_Image_Orientation = 0x00200037;
constexpr uint32_t Tag_Siemens_Mosaic_Slice_Count = 0x00211341;
constexpr uint32_t Tag_Siemens_Order_Of_Slices = 0x0021134F;
constexpr uint32_t Tag_Samples_Per_Pixel = 0x00280002;
constexpr uint32_t Tag_Photometric_Interpretation = 0x00280004;
constexpr uint32_t Tag_Planar_Configuration = 0x00280006;
constexpr uint32_t Tag_Number_Of_Frames = 0x00280008;
constexpr uint32_t Tag_Frame_Increment_Pointer = 0x00280009;
// Rows counts the image's lines and Columns the pixels per line, so Rows is the vertical size.
constexpr uint32_t Tag_Rows = 0x00280010;
constexpr uint32_t Tag_Columns = 0x00280011;
constexpr uint32_t Tag_Pixel_Spacing = 0x00280030;
constexpr uint32_t Tag_Pixel_Aspect_Ratio = 0x00280034;
constexpr uint32_t Tag_Bits_Allocated = 0x00280100;
constexpr uint32_t Tag_Bits_Stored = 0x00280101;
constexpr uint32_t Tag_High_Bit = 0x00280102;
constexpr uint32_t Tag_Pixel_Representation = 0x00280103;
constexpr uint32_t Tag_Smallest_Pixel_Value = 0x00280106;
constexpr uint32_t Tag_Largest_Pixel_Value = 0x00280107;
// Window Center and Width may each hold several backslash-separated values; the header record
// keeps up to ten of each.
constexpr uint32_t Tag_Window_Center = 0x00281050;
constexpr uint32_t Tag_Window_Width = 0x00281051;
constexpr uint32_t Tag_Rescale_Intercept = 0x00281052;
constexpr uint32_t Tag_Rescale_Slope = 0x00281053;
constexpr uint32_t Tag_Modality_LUT_Sequence = 0x00283000;
constexpr uint32_t Tag_LUT_Descriptor = 0x00283002;
constexpr uint32_t Tag_LUT_Data = 0x00283006;
// Red, green and blue follow each other in each of the three palette families.
constexpr uint32_t Tag_Red_Palette_Descriptor = 0x00281101;
// With red's element as the base, green is +1 and blue is +2 in every family: 0x00281201 + 2 =
// 0x00281203.
constexpr uint32_t Tag_Green_Palette_Descriptor = 0x00281102;
constexpr uint32_t Tag_Blue_Palette_Descriptor = 0x00281103;
constexpr uint32_t Tag_Red_Palette_Data = 0x00281201;
constexpr uint32_t Tag_Green_Palette_Data = 0x00281202;
constexpr uint32_t Tag_Blue_Palette_Data = 0x00281203;
constexpr uint32_t Tag_Segmented_Red_Palette_Data = 0x00281221;
constexpr uint32_t Tag_Segmented_Green_Palette_Data = 0x00281222;
constexpr uint32_t Tag_Segmented_Blue_Palette_Data = 0x00281223;
constexpr uint32_t Tag_Private_Sequence_Delimiter = 0x00291010;
constexpr uint32_t Tag_Papyrus_Icon = 0x00411010;
constexpr uint32_t Tag_Papyrus_Bizarre_Element = 0x00411050;
constexpr uint32_t Tag_Slice_Vector = 0x00540080;
constexpr uint32_t Tag_Per_Frame_Functional_Groups = 0x52009230;
// Element 0000 of a group is that group's length; the pixel data themselves are element 0010 of
// the same group 7FE0.
constexpr uint32_t Tag_Pixel_Data_Group_Length = 0x7FE00000;
constexpr uint32_t Tag_Pixel_Data = 0x7FE00010;
// A sequence delimiter read in the wrong byte order.
constexpr uint32_t Tag_Swapped_Sequence_Delimiter = 0xDDFF00E0;
// Items and delimiters lie in group FFFE, so Tag_Item >> 16 equals Group_Items. By the standard
// they carry a 32-bit length and no value representation.
constexpr uint32_t Tag_Item = 0xFFFEE000;
// A sequence delimiter ends a sequence of undefined length, and an item delimiter ends an item of
// undefined length.
constexpr uint32_t Tag_Sequence_Delimiter = 0xFFFEE0DD;
constexpr uint32_t Tag_Item_Delimiter = 0xFFFEE00D;

// Groups the parser recognises as a whole: items and delimiters, the identifying group 0008 read in the
// wrong byte order, and the group whose values are always skipped.
constexpr uint16_t Group_Items = 0xFFFE;
// This is 0x0008 with its two bytes exchanged.
constexpr uint16_t Group_Swapped_Identifying = 0x0800;
constexpr uint16_t Group_Skipped = 0xFFFC;

}  // namespace qrn
